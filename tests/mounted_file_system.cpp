#include "mounted_file_system.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <utility>

namespace {

bool is_fuse_mount(const std::string& path)
{
    struct statfs file_system {};
    return ::statfs(path.c_str(), &file_system) == 0 && file_system.f_type == FUSE_SUPER_MAGIC;
}

// Waits up to timeout for the process to end; true when it has.
bool reaped(pid_t process, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (::waitpid(process, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Only root may call umount2: a user takes down a FUSE mount of their own
// through the setuid fusermount3, as libfuse itself does. Lazily, a busy
// mount is detached at once and goes when its last user lets go.
bool unmount(const std::string& mount_point, bool lazily)
{
    if (::geteuid() == 0) {
        return ::umount2(mount_point.c_str(), lazily ? MNT_DETACH : 0) == 0;
    }
    pid_t helper = ::fork();
    if (helper == 0) {
        // Quiet: the destructor also asks where nothing is mounted.
        ::execlp("fusermount3", "fusermount3", lazily ? "-uzq" : "-uq", mount_point.c_str(),
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    return helper > 0 && ::waitpid(helper, &status, 0) == helper && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the server wrote before it gave up, on one line. The descriptor does
// not block: a helper that the server started may outlive it, holding the
// pipe open.
std::string message_from(int descriptor)
{
    std::string message;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    while (!message.empty() && message.back() == '\n') {
        message.pop_back();
    }
    for (char& c : message) {
        c = c == '\n' ? ' ' : c;
    }
    return message;
}

// Starts a process of its own session, out of reach of a signal to the
// test's process group, that waits for the end of the test process (the
// end of file on a pipe that only the test holds open) and then unmounts
// lazily: the test process may be killed, and its file system with it,
// before any destructor runs. Returns the write end of that pipe, or -1.
int start_cleanup(const std::string& mount_point, pid_t& cleanup)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    cleanup = ::fork();
    if (cleanup == 0) {
        ::setsid();
        int quiet = ::open("/dev/null", O_RDWR);
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            ::dup2(quiet, stream);
        }
        // Nothing that the test's reader waits on, ctest's pipes included,
        // stays open here.
        ::dup2(ends[0], 3);
        ::close_range(4, ~0U, 0);
        char ignored = 0;
        while (::read(3, &ignored, 1) < 0 && errno == EINTR) {
        }
        unmount(mount_point, true);
        ::_exit(0);
    }
    ::close(ends[0]);
    if (cleanup < 0) {
        ::close(ends[1]);
        return -1;
    }
    return ends[1];
}

} // namespace

mounted_file_system::mounted_file_system(std::string mount_point) : mount_point_(std::move(mount_point))
{
    std::string binary = TEST_FILE_SYSTEM_BINARY;
    // cppcheck-suppress knownConditionTrueFalse ; empty in a build without libfuse3
    if (binary.empty()) {
        why_not_ = "the test file system was not built: libfuse3-dev is missing, or this is a cross build";
        return;
    }
    // The server's complaints say why a mount failed (no /dev/fuse that this
    // user may open, no fusermount3, no FUSE in the kernel) better than any
    // guess made beforehand.
    int complaints[2];
    if (::pipe2(complaints, O_CLOEXEC) != 0 || ::fcntl(complaints[0], F_SETFL, O_NONBLOCK) != 0) {
        why_not_ = "no pipe for the test file system's messages";
        return;
    }
    complaints_ = complaints[0];
    test_alive_ = start_cleanup(mount_point_, cleanup_);
    pid_t test = ::getpid();
    server_ = ::fork();
    if (server_ == 0) {
        // A test that dies takes its file system with it, even one that dies
        // before the request is made.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != test) {
            ::_exit(1);
        }
        ::dup2(complaints[1], STDERR_FILENO);
        ::execl(binary.c_str(), binary.c_str(), mount_point_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(complaints[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!is_fuse_mount(mount_point_)) {
        int status = 0;
        if (server_ < 0 || ::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            std::string message = message_from(complaints_);
            why_not_ = "the test file system did not mount: " +
                       (message.empty() ? std::string("is FUSE available in this kernel?") : message);
            return;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why_not_ = "the test file system did not mount within five seconds";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

mounted_file_system::~mounted_file_system()
{
    // Either call fails harmlessly where nothing is mounted.
    if (!unmount(mount_point_, false)) {
        unmount(mount_point_, true);
    }
    if (server_ > 0 && !reaped(server_, std::chrono::seconds(2))) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        unmount(mount_point_, true);
    }
    if (complaints_ >= 0) {
        ::close(complaints_);
    }
    if (test_alive_ >= 0) {
        ::close(test_alive_);
        ::waitpid(cleanup_, nullptr, 0);
    }
}
