// File descriptors that close themselves, and the read-only opens of the
// files that tallix checksums.
#pragma once

#include <unistd.h>

#include <utility>

#include "common.h"

class unique_fd {
public:
    unique_fd() noexcept = default;
    explicit unique_fd(int fd) noexcept : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept
    {
        reset(std::exchange(other.fd_, -1));
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    [[nodiscard]] int get() const noexcept { return fd_; }
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// A directory opens on Linux but cannot be read as a file. Returns 0 when fd
// is something else, EISDIR for a directory, or the error number of a
// status that cannot be read.
[[nodiscard]] error_number refuse_directory(int fd);

// Opens path read-only into file. Returns 0, or the error number of the
// failed open with file closed. A directory opens too; reading it then
// fails with EISDIR.
[[nodiscard]] error_number open_file_readonly(const char* path, unique_fd& file);
