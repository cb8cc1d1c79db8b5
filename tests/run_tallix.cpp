#include "run_tallix.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "emulator.h"

namespace {

constexpr uid_t NOBODY = 65534;

void drop_privileges()
{
    if (::geteuid() != 0) {
        return;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0) {
        std::perror("dropping privileges");
        ::_exit(126);
    }
}

// The two ends of a captured stream: the test reads from the first, the
// child writes to the second.
struct capture_ends {
    int read_end = -1;
    int write_end = -1;
};

// A pseudo-terminal in raw mode, so that what the child writes arrives
// unchanged (no line feed becomes a carriage return and a line feed).
capture_ends open_terminal()
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int slave = -1;
    termios mode{};
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
        slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (slave >= 0 && ::tcgetattr(slave, &mode) == 0) {
        ::cfmakeraw(&mode);
        if (::tcsetattr(slave, TCSANOW, &mode) == 0) {
            return {master, slave};
        }
    }
    for (int fd : {master, slave}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    throw std::runtime_error("no pseudo-terminal in raw mode");
}

capture_ends open_capture(stream_setup setup)
{
    if (setup == stream_setup::terminal) {
        return open_terminal();
    }
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    return {ends[0], ends[1]};
}

// In the child: puts the chosen end of a stream on descriptor target.
void set_up_stream(stream_setup setup, int write_end, int target, const std::string& out_file)
{
    switch (setup) {
    case stream_setup::capture:
    case stream_setup::terminal:
        ::dup2(write_end, target);
        break;
    case stream_setup::closed:
        ::close(target);
        break;
    case stream_setup::dev_full: {
        int full = ::open("/dev/full", O_WRONLY);
        ::dup2(full, target);
        ::close(full);
        break;
    }
    case stream_setup::same_as_out:
        // Standard output is set up before standard error.
        ::dup2(STDOUT_FILENO, target);
        break;
    case stream_setup::file: {
        // What closing this descriptor says is not the test's concern:
        // tallix's own close of target is.
        int file = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, target);
        ::close(file);
        break;
    }
    }
}

// Feeds input to in_fd while reading both output pipes to their ends, all
// at once, so that no pipe can fill up and stall the child. in_fd is -1
// when standard input is closed; it is non-blocking otherwise. A terminal
// whose other end the child has closed reads as an error (EIO) rather than
// an end of file; either ends that stream.
void exchange(int in_fd, std::string_view input, int out_fd, int err_fd, std::string& out, std::string& err)
{
    pollfd fds[3] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}, {in_fd, POLLOUT, 0}};
    std::string* sinks[2] = {&out, &err};
    auto close_input = [&] {
        ::close(fds[2].fd);
        fds[2].fd = -1;
    };
    if (in_fd >= 0 && input.empty()) {
        close_input();
    }
    char buffer[65536];
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            ssize_t put = ::write(fds[2].fd, input.data(), std::min(input.size(), sizeof buffer));
            if (put > 0) {
                input.remove_prefix(static_cast<std::size_t>(put));
            }
            // A child that stops reading early leaves the rest unread (EPIPE).
            if (input.empty() || (put < 0 && errno != EINTR && errno != EAGAIN)) {
                close_input();
            }
        }
    }
    if (fds[2].fd >= 0) {
        close_input();
    }
}

// The build tree may lie where an unprivileged user cannot reach (a clone
// under /root), so unprivileged runs use a copy of the program in a
// directory that everyone may enter, made once per test process.
const std::string& binary_for_everyone()
{
    static const std::string copy = [] {
        static scratch_dir home;
        std::string path = home.path() + "/tallix";
        std::filesystem::copy_file(TALLIX_BINARY, path);
        ::chmod(path.c_str(), 0755);
        return path;
    }();
    return copy;
}

struct command {
    std::string program; // a path, or a name to look up in PATH
    std::vector<std::string> argv;
};

// How to start the request's tallix, found at binary. A wrapper starts it
// by its path. Every program here is built for the target, so under an
// emulator each starts through it, and qemu's -0 hands tallix the argv[0]
// that the test chose; qemu cannot start a program with no argv[0] at all,
// so there an empty argv becomes a single empty word.
command command_for(const run_request& request, const std::string& binary)
{
    if (EMULATOR.empty() && request.wrapper.empty()) {
        return {binary, request.argv};
    }
    std::vector<std::string> words;
    if (!request.wrapper.empty()) {
        words.insert(words.end(), EMULATOR.begin(), EMULATOR.end());
        words.insert(words.end(), request.wrapper.begin(), request.wrapper.end());
    }
    if (EMULATOR.empty()) {
        words.push_back(binary);
    } else {
        std::string argv0 = binary; // as a wrapper starts it
        if (request.wrapper.empty()) {
            argv0 = request.argv.empty() ? "" : request.argv.front();
        }
        words.insert(words.end(), EMULATOR.begin(), EMULATOR.end());
        words.insert(words.end(), {"-0", argv0, binary});
    }
    if (!request.argv.empty()) {
        words.insert(words.end(), request.argv.begin() + 1, request.argv.end());
    }
    return {words.front(), words};
}

} // namespace

run_result run_tallix(const run_request& request)
{
    // A child that leaves its input unread must not kill the test.
    std::signal(SIGPIPE, SIG_IGN);
    capture_ends out = open_capture(request.out);
    capture_ends err = open_capture(request.err);
    int in_pipe[2] = {-1, -1};
    if (request.in && ::pipe2(in_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (request.in) {
        ::fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    }

    command started = command_for(request, request.unprivileged ? binary_for_everyone() : TALLIX_BINARY);
    std::vector<char*> argv;
    argv.reserve(started.argv.size() + 1);
    for (std::string& word : started.argv) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        if (request.in) {
            ::dup2(in_pipe[0], STDIN_FILENO);
        } else {
            ::close(STDIN_FILENO);
        }
        set_up_stream(request.out, out.write_end, STDOUT_FILENO, request.out_file);
        set_up_stream(request.err, err.write_end, STDERR_FILENO, request.out_file);
        ::close_range(3, ~0U, 0);
        std::signal(SIGPIPE, SIG_DFL);
        if (::chdir(request.work_dir.c_str()) != 0) {
            ::_exit(125);
        }
        if (request.unprivileged) {
            drop_privileges();
        }
        if (request.address_space != 0) {
            rlimit cap{request.address_space, request.address_space};
            ::setrlimit(RLIMIT_AS, &cap);
        }
        ::execvp(started.program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out.write_end);
    ::close(err.write_end);
    if (request.in) {
        ::close(in_pipe[0]);
    }
    run_result result;
    exchange(in_pipe[1], request.in ? *request.in : "", out.read_end, err.read_end, result.out, result.err);
    int wait_status = 0;
    while (::waitpid(child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}

run_request tallix_request(const std::vector<std::string>& arguments, const std::string& work_dir)
{
    run_request request;
    request.argv.emplace_back("tallix");
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.work_dir = work_dir;
    return request;
}

run_result run_tallix(const std::vector<std::string>& arguments, const std::string& work_dir)
{
    return run_tallix(tallix_request(arguments, work_dir));
}

void expect_result(const run_result& result, const expected_run& expected, const std::string& shown)
{
    EXPECT_EQ(result.err, expected.err) << shown;
    EXPECT_EQ(result.out, expected.out) << shown;
    EXPECT_EQ(result.status, expected.status) << shown;
}

std::optional<std::size_t> least_cap(const std::function<bool(std::size_t cap)>& starts, std::size_t step)
{
    // Doubling from one step first, so that the halving runs the program
    // near what it needs rather than under caps far above it, where each
    // run is whole and costs the most.
    const std::size_t most = std::size_t{256} << 20;
    std::size_t refused = 0;
    std::size_t least = step;
    while (!starts(least)) {
        if (least >= most) {
            return std::nullopt;
        }
        refused = least;
        least = std::min(2 * least, most);
    }
    while (least - refused > step) {
        std::size_t middle = (refused + least) / 2 / step * step;
        (starts(middle) ? least : refused) = middle;
    }
    return least;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}
