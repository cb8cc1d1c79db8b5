#include "out_of_memory.h"

#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Enough for the exception object of a std::bad_alloc and its header, and
// small enough to come from the heap, where freeing it leaves the memory
// for the next allocation instead of handing it back to the system.
constexpr std::size_t EXCEPTION_RESERVE = 4096;
void* exception_reserve = nullptr;
int recoverable_depth = 0;

} // namespace

void end_run_out_of_memory()
{
    // Standard output is line-buffered, so at most a line's start waits
    // there; it goes out first, as it would at a normal end.
    std::fflush(stdout);
    // strerror hands out the system's own text for a known error number
    // without allocating.
    const char* text = std::strerror(ENOMEM);
    std::string_view prefix = "tallix: ";
    std::array<iovec, 3> line = {{
        {const_cast<char*>(prefix.data()), prefix.size()},
        {const_cast<char*>(text), std::strlen(text)},
        {const_cast<char*>("\n"), 1},
    }};
    // One write, so that the line cannot be split; a failed one has nowhere
    // to be reported.
    [[maybe_unused]] ssize_t written = ::writev(STDERR_FILENO, line.data(), static_cast<int>(line.size()));
    ::_exit(1);
}

namespace {

void on_allocation_failure()
{
    if (recoverable_depth > 0 && exception_reserve != nullptr) {
        std::free(exception_reserve);
        exception_reserve = nullptr;
        throw std::bad_alloc();
    }
    end_run_out_of_memory();
}

} // namespace

void end_run_when_memory_runs_out()
{
    std::set_new_handler(on_allocation_failure);
}

recoverable_allocations::recoverable_allocations() noexcept
{
    // Set aside anew after each recovery, when memory allows.
    if (exception_reserve == nullptr) {
        exception_reserve = std::malloc(EXCEPTION_RESERVE);
    }
    ++recoverable_depth;
}

recoverable_allocations::~recoverable_allocations()
{
    --recoverable_depth;
}
