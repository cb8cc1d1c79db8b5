#include "output.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The first write to standard output that failed, 0 while none has.
error_number first_output_error = 0;

void note_output_error(error_number error)
{
    if (first_output_error == 0) {
        first_output_error = error != 0 ? error : EIO;
    }
}

} // namespace

void print_credit_lines()
{
    std::fprintf(stderr, "tallix v%s written by %s\n           %s\n\n", VERSION_TEXT, AUTHOR_CREDIT, WEB_ADDRESS);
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
    // full: only its error flag tells. tallix has one thread, so the
    // stream's lock, which each line would take twice, guards nothing: the
    // unlocked variants write the same bytes through the same buffer.
    if (::fwrite_unlocked(text.data(), 1, text.size(), stdout) != text.size() || ::ferror_unlocked(stdout) != 0) {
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
