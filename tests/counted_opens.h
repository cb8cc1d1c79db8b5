// Counts the calls of open made for a few paths. The unit tests are linked
// with --wrap=open64, which sends every call of open through here (with
// 64-bit file offsets, open is open64), except the C library's own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct open_counts {
    std::size_t succeeded = 0;
    std::size_t failed = 0;
};

// Starts counting anew the opens of paths, and stops counting those of the
// paths watched before.
void watch_opens_of(const std::vector<std::string>& paths);

// The opens of path, one of those watched, since watch_opens_of.
open_counts watched_opens(const std::string& path);
