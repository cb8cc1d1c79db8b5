#include "common.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "terminal.h"

namespace {

// The first write to standard output that failed, 0 while none has.
error_number first_output_error = 0;

void note_output_error(error_number error)
{
    if (first_output_error == 0) {
        first_output_error = error != 0 ? error : EIO;
    }
}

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

void print_credit_lines()
{
    std::fprintf(stderr, "tallix v%s written by %s\n           %s\n\n", VERSION_TEXT, AUTHOR_CREDIT, WEB_ADDRESS);
}

void print_error_text(std::string_view subject, const char* text)
{
    std::fprintf(stderr, "tallix: %s: %s\n", shown_name(stderr, subject).c_str(), text);
}

void print_error_line(std::string_view subject, error_number error)
{
    print_error_text(subject, std::strerror(error));
}

// A C variadic function, so that the compiler checks every call's
// arguments against its format as it does for printf.
void print_output(const char* format, ...) // NOLINT(cert-dcl50-cpp)
{
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vprintf(format, arguments);
    va_end(arguments);
    if (written < 0) {
        note_output_error(errno);
    }
}

void write_output(std::string_view text)
{
    // A line-buffered stream counts a line whose write failed as taken in
    // full: only its error flag tells.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::ferror(stdout) != 0) {
        note_output_error(errno);
    }
}

error_number close_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        note_output_error(errno);
    }
    // A standard output that was closed before the run began held nothing
    // to lose, so its close failing with EBADF is no failed write; had
    // anything been written there, that write failed first.
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        note_output_error(errno);
    }
    return first_output_error;
}

void print_write_error(error_number error)
{
    std::fprintf(stderr, "tallix: write error: %s\n", std::strerror(error));
}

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
