// Waiting until a directory's last change lies far enough back for tallix
// to keep what it reads of the directory across lookups.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

// tallix trusts a reading only when the directory's change time lies two
// seconds before it (a timestamp step of a second, and a leap second).
// Without this wait every lookup in a freshly made directory would read it
// again, and a test would never reach the kept index.
inline void wait_until_settled(const std::string& directory)
{
    for (;;) {
        struct stat status {};
        timespec now{};
        ::stat(directory.c_str(), &status);
        ::clock_gettime(CLOCK_REALTIME, &now);
        auto since_change = std::chrono::seconds(now.tv_sec - status.st_ctim.tv_sec) +
                            std::chrono::nanoseconds(now.tv_nsec - status.st_ctim.tv_nsec);
        if (since_change > std::chrono::milliseconds(2200)) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}
