// A fixture for unit tests of code that works in the current directory:
// each test runs in a fresh directory of its own, which it leaves with its
// content removed, back where it started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class InScratchDirectory : public ::testing::Test {
protected:
    InScratchDirectory() : home_(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallix-unit-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~InScratchDirectory() override
    {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(path_);
    }
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;

    std::filesystem::path home_;
    std::string path_;
};
