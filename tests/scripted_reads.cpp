#include "scripted_reads.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

read_script current;
std::size_t bytes_read = 0;
bool directories_as_data = false;

// The most that the next read may take of count, or 0 where it must fail.
std::size_t allowed(std::size_t count)
{
    for (std::size_t cut : current.cuts) {
        if (cut > bytes_read) {
            count = std::min(count, cut - bytes_read);
        }
    }
    if (current.fail_at) {
        count = std::min(count, *current.fail_at - std::min(bytes_read, *current.fail_at));
    }
    return count;
}

} // namespace

void script_reads(const read_script& script)
{
    current = script;
    bytes_read = 0;
}

std::size_t scripted_bytes_read()
{
    return bytes_read;
}

directories_read_as_data::directories_read_as_data()
{
    directories_as_data = true;
}

directories_read_as_data::~directories_read_as_data()
{
    directories_as_data = false;
}

// The names are the linker's: --wrap=read turns each call of read into one
// of __wrap_read, and __real_read into the C library's.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" ssize_t __real_read(int fd, void* buffer, std::size_t count);

extern "C" ssize_t __wrap_read(int fd, void* buffer, std::size_t count)
{
    if (fd != current.fd || fd < 0 || count == 0) {
        ssize_t got = __real_read(fd, buffer, count);
        return got < 0 && errno == EISDIR && directories_as_data ? 0 : got;
    }
    std::size_t most = allowed(count);
    if (most == 0) {
        errno = current.error;
        return -1;
    }
    ssize_t got = __real_read(fd, buffer, most);
    if (got > 0) {
        bytes_read += static_cast<std::size_t>(got);
    }
    return got;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
