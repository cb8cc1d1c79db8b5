// A descriptor that reads given bytes, from a file that lives in memory
// only, for code that reads a descriptor.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>
#include <string_view>

#include "descriptors.h"

// Reads content from its start, then the end.
inline unique_fd memory_file(std::string_view content)
{
    unique_fd file(::memfd_create("listing", MFD_CLOEXEC));
    std::size_t written = 0;
    while (file.get() >= 0 && written < content.size()) {
        ssize_t count = ::write(file.get(), content.data() + written, content.size() - written);
        if (count <= 0) {
            break;
        }
        written += static_cast<std::size_t>(count);
    }
    if (file.get() < 0 || written < content.size() || ::lseek(file.get(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("memory_file could not be made");
    }
    return file;
}
