#include "mounted_file_system.h"

#include <linux/magic.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace

mounted_file_system::mounted_file_system(std::string mount_point) : mount_point_(std::move(mount_point))
{
    std::string binary = TEST_FILE_SYSTEM_BINARY;
    // cppcheck-suppress knownConditionTrueFalse ; empty in a build without libfuse3
    if (binary.empty()) {
        why_not_ = "the test file system was not built: libfuse3-dev is missing, or this is a cross build";
        return;
    }
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_not_ = "/dev/fuse cannot be opened here, so no FUSE file system can be mounted";
        return;
    }
    server_ = ::fork();
    if (server_ == 0) {
        // A test that dies takes its file system with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execl(binary.c_str(), binary.c_str(), mount_point_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!is_fuse_mount(mount_point_)) {
        int status = 0;
        if (server_ < 0 || ::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            why_not_ = "the test file system did not mount (is FUSE available in this kernel?)";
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
    if (::umount2(mount_point_.c_str(), 0) != 0) {
        ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
    if (server_ > 0 && !reaped(server_, std::chrono::seconds(2))) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        ::umount2(mount_point_.c_str(), MNT_DETACH);
    }
}
