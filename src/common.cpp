#include "common.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "terminal.h"

namespace {

// errno of the first write to standard output that failed, 0 while none has.
int first_output_error = 0;

void note_output_error(int error_number)
{
    if (first_output_error == 0) {
        first_output_error = error_number != 0 ? error_number : EIO;
    }
}

} // namespace

void print_credit_lines()
{
    std::fprintf(stderr, "tallix v%s written by %s\n           %s\n\n", VERSION_TEXT, AUTHOR_CREDIT, WEB_ADDRESS);
}

void print_error_text(std::string_view subject, const char* text)
{
    std::fprintf(stderr, "tallix: %s: %s\n", shown_name(stderr, subject).c_str(), text);
}

void print_error_line(std::string_view subject, int error_number)
{
    print_error_text(subject, std::strerror(error_number));
}

// A C variadic function, so that the compiler checks every call's
// arguments against its format as it does for printf.
int print_output(const char* format, ...) // NOLINT(cert-dcl50-cpp)
{
    std::va_list arguments;
    va_start(arguments, format);
    int written = std::vprintf(format, arguments);
    va_end(arguments);
    if (written < 0) {
        note_output_error(errno);
    }
    return written;
}

int finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        note_output_error(errno);
    }
    if (first_output_error == 0) {
        return 0;
    }
    std::fprintf(stderr, "tallix: write error: %s\n", std::strerror(first_output_error));
    return 1;
}

int refuse_directory(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return 1;
    }
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        return 1;
    }
    return 0;
}

int open_file_readonly(const char* path, unique_fd& file)
{
    file.reset(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return file.get() < 0 ? 1 : 0;
}
