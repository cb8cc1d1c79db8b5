// Whether the case-insensitive lookup keeps what it reads of a directory
// under the system's temporary directory, which the tests of that index
// need.
#pragma once

#include <gtest/gtest.h>
#include <sys/vfs.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "nocase.h"

// Whether tallix keeps a settled reading of the current directory; when not,
// why_not says so for a test's skip message.
inline bool readings_kept_here(std::string& why_not)
{
    struct statfs file_system {};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    if (::statfs(".", &file_system) != 0) {
        why_not = "statfs failed";
        return false;
    }
    char type[16];
    std::snprintf(type, sizeof type, "%#lx", static_cast<unsigned long>(file_system.f_type));
    why_not = "the temporary directory is on a file system (type " + std::string(type) +
              ") whose readings tallix never keeps; set TMPDIR to one on ext4, XFS, Btrfs or tmpfs";
    return reading_can_be_kept(static_cast<std::uint32_t>(file_system.f_type), {1, 0}, now);
}

// Ends the test as skipped, saying why, where tallix keeps no reading of
// the current directory: the opening of every test that needs one.
#define SKIP_UNLESS_READINGS_KEPT_HERE()                                                                               \
    do {                                                                                                               \
        std::string why_not;                                                                                           \
        if (!readings_kept_here(why_not)) {                                                                            \
            GTEST_SKIP() << why_not;                                                                                   \
        }                                                                                                              \
    } while (false)
