// The test file system (fixed_times_fs), mounted for one test in a process
// of its own.
#pragma once

#include <sys/types.h>

#include <string>

class mounted_file_system {
public:
    // Mounts it on mount_point, an empty directory, and waits up to five
    // seconds for the mount to appear. Where it cannot be mounted, mounted()
    // is false and why_not() says why.
    explicit mounted_file_system(std::string mount_point);
    // Unmounts it, lazily when it is busy, and ends its process: in every
    // path, so that no test leaves a mount behind or waits on a dead one.
    // Should the test process be killed instead, the server unmounts as it
    // ends, and a cleanup process of this object's own unmounts too, in case
    // the server was killed with it.
    ~mounted_file_system();
    mounted_file_system(const mounted_file_system&) = delete;
    mounted_file_system& operator=(const mounted_file_system&) = delete;

    [[nodiscard]] bool mounted() const { return why_not_.empty(); }
    [[nodiscard]] const std::string& why_not() const { return why_not_; }

private:
    std::string mount_point_;
    std::string why_not_;
    pid_t server_ = -1;
    int complaints_ = -1; // the read end of the server's standard error
    pid_t cleanup_ = -1;
    int test_alive_ = -1; // the cleanup process unmounts once this closes
};
