// What every part of tallix shares: the error number, the quiet level, the
// texts of the credit lines, the error line, checked writes to standard
// output, the end of a run that has no memory left and read-only file
// descriptors that close themselves.
#pragma once

#include <unistd.h>

#include <string_view>
#include <utility>

// What a function that can fail returns: 0 for success, otherwise the
// errno value that says why, for the error line's system text.
using error_number = int;

// How much verification reports, as -q and -v leave it; the reporting policy
// is made from it once the options are read. Levels above 2 stay distinct,
// since a few messages are left out at exactly 2 only.
inline int quiet = 0;

inline constexpr const char* VERSION_TEXT = "";
inline constexpr const char* AUTHOR_CREDIT = "the tallix developers";
inline constexpr const char* WEB_ADDRESS = "https://github.com/tallix/tallix";

// The two credit lines and the empty line after them, on standard error.
void print_credit_lines();

// "tallix: SUBJECT: TEXT" on standard error, SUBJECT (a name or a path)
// as shown_name shows it.
void print_error_text(std::string_view subject, const char* text);

// The error line whose TEXT is the system's message for error.
void print_error_line(std::string_view subject, error_number error);

// printf to standard output that remembers the first failed write, so that
// a listing cut short by a full disk is never taken for a complete one.
void print_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

// text on standard output, its failure remembered as print_output's is.
void write_output(std::string_view text);

// Flushes and closes standard output, which nothing may write to after it.
// Returns 0 when everything written to it has reached its destination,
// otherwise the error number of the first write, flush or close that
// failed: some file systems (NFS, some FUSE ones) report a lost write only
// when the file is closed.
[[nodiscard]] error_number close_output();

// "tallix: write error: TEXT" on standard error, for close_output's error.
void print_write_error(error_number error);

// Makes every failed allocation end the run at once with what standard
// output holds flushed, "tallix: Cannot allocate memory" on standard error
// and status 1, all without allocating. Throwing std::bad_alloc instead
// needs memory for the exception itself, and under a tight cap on the
// address space there is none: the run would end in std::terminate and an
// abort, with no error line.
void end_run_when_memory_runs_out();

// Ends the run at once as above, for memory that the run cannot have
// without an allocation failing: a stack that cannot grow.
[[noreturn]] void end_run_out_of_memory();

// While one lives, a failed allocation throws std::bad_alloc instead, for
// code that catches it and has a plainer way on (a listing line that cannot
// be stored is a listing that cannot be read). A small reserve, freed just
// before the throw, holds the exception; where none could be set aside the
// run ends as above.
class recoverable_allocations {
public:
    recoverable_allocations() noexcept;
    ~recoverable_allocations();
    recoverable_allocations(const recoverable_allocations&) = delete;
    recoverable_allocations& operator=(const recoverable_allocations&) = delete;
};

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
