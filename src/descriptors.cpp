#include "descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

error_number refuse_directory(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

error_number open_file_readonly(const char* path, unique_fd& file)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Taken before the descriptor held so far is closed, which may set errno.
    error_number error = fd < 0 ? errno : 0;
    file.reset(fd);
    return error;
}
