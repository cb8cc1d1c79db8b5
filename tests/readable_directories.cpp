#include "readable_directories.h"

#include <unistd.h>

#include <cerrno>

namespace {

bool reads_as_data = false;

} // namespace

directories_read_as_data::directories_read_as_data()
{
    reads_as_data = true;
}

directories_read_as_data::~directories_read_as_data()
{
    reads_as_data = false;
}

// The names are the linker's: --wrap=read turns each call of read into one
// of __wrap_read, and __real_read into the C library's.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size)
{
    ssize_t got = __real_read(fd, buffer, size);
    if (got < 0 && errno == EISDIR && reads_as_data) {
        return 0;
    }
    return got;
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
