// peak_rss REPORT PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (looked up in PATH, as an emulator's name is) with its
// arguments and writes its peak resident set size in KiB to the file REPORT;
// exits with PROGRAM's status. Linux counts the memory that a process had
// before it called exec in the peak of what it runs, so a test that forks
// itself to start tallix would measure its own size; this small launcher is
// the process that forks instead.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fputs("usage: peak_rss REPORT PROGRAM [ARGUMENT...]\n", stderr);
        return 125;
    }
    pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 125;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 125;
        }
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr || std::fprintf(report, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(report) != 0) {
        std::perror(argv[1]);
        return 125;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
