#include "failing_readdir.h"

#include <dirent.h>

#include <cerrno>
#include <optional>

namespace {

std::optional<std::size_t> entries_before_failure;
std::size_t calls = 0;

} // namespace

void fail_readdir_after(std::size_t entries)
{
    entries_before_failure = entries;
}

std::size_t readdir_calls()
{
    return calls;
}

// The names are the linker's: --wrap=readdir64 turns each call of readdir64
// into one of __wrap_readdir64, and __real_readdir64 into the C library's.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
extern "C" dirent64* __real_readdir64(DIR* directory);

extern "C" dirent64* __wrap_readdir64(DIR* directory)
{
    ++calls;
    if (entries_before_failure) {
        if (*entries_before_failure == 0) {
            entries_before_failure.reset();
            errno = EIO;
            return nullptr;
        }
        --*entries_before_failure;
    }
    return __real_readdir64(directory);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp,readability-identifier-naming)
