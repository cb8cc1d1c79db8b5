// What reading a directory gives, for tests that expect what tallix makes
// of it.
#pragma once

#include <dirent.h>

#include <string>
#include <vector>

// The entries of a directory in the order that reading it gives.
inline std::vector<std::string> directory_entries(const std::string& path = ".")
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(path.c_str());
    while (const dirent* entry = ::readdir(directory)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}
