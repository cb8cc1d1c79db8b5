#include "counted_opens.h"

#include <fcntl.h>

#include <cstdarg>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Made before the opens are counted, so that counting allocates nothing.
std::vector<std::pair<std::string, open_counts>> watched;

} // namespace

void watch_opens_of(const std::vector<std::string>& paths)
{
    watched.clear();
    for (const std::string& path : paths) {
        watched.emplace_back(path, open_counts{});
    }
}

open_counts watched_opens(const std::string& path)
{
    for (const auto& [watched_path, counts] : watched) {
        if (watched_path == path) {
            return counts;
        }
    }
    return {};
}

// The names are the linker's: --wrap=open64 turns each call of open64 into
// one of __wrap_open64, and __real_open64 into the C library's. A mode is
// there only where the flags call for one.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" int __real_open64(const char* path, int flags, ...);

extern "C" int __wrap_open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        std::va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
        va_end(arguments);
    }
    int fd = __real_open64(path, flags, mode);
    for (auto& [watched_path, counts] : watched) {
        if (std::strcmp(path, watched_path.c_str()) == 0) {
            ++(fd < 0 ? counts.failed : counts.succeeded);
        }
    }
    return fd;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
