// Scratch directories for the tests: a fresh directory under the system's
// temporary directory, and a fixture that runs each test inside one.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Readable by everyone, so that unprivileged runs can enter it; removed
// with its content, whatever permissions a test took away.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // Writes content to path()/name, creating parent directories, and
    // returns the full path. A directory of that name stays as it is.
    std::string write(const std::string& name, const std::string& content) const;
    std::string make_dir(const std::string& name) const;

private:
    std::string path_;
};

// For code that works in the current directory: each test runs in a
// scratch directory of its own and ends back where it started.
class InScratchDirectory : public ::testing::Test {
protected:
    InScratchDirectory() : home_(std::filesystem::current_path()) { std::filesystem::current_path(scratch_.path()); }
    ~InScratchDirectory() override { std::filesystem::current_path(home_); }
    InScratchDirectory(const InScratchDirectory&) = delete;
    InScratchDirectory& operator=(const InScratchDirectory&) = delete;

    std::filesystem::path home_;
    scratch_dir scratch_;
    const std::string path_ = scratch_.path();
};
