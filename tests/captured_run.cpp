/*
 * Points a standard stream's descriptor at a temporary file with dup2, so that output through
 * stdio and direct writes both land there and can be read back. A captured_stream does this within
 * the running process and restores the saved descriptor when destroyed, while run_in_child does it
 * only in the forked child. Both rely on flushing stdio before a descriptor changes hands.
 */
#include "captured_run.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

std::string read_whole(std::FILE* file)
{
    std::string text;
    // The offset is shared with the redirected descriptor, so reading on to the end also puts
    // later output after what is there.
    std::rewind(file);
    for (int byte = std::getc(file); byte != EOF; byte = std::getc(file)) {
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

int status_of(int wait_status)
{
    // A child ended by SIGABRT (6) gives 134.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

} // namespace

captured_stream::captured_stream(std::FILE* stream)
    : stream_(stream), file_(std::tmpfile()), saved_fd_(::dup(::fileno(stream)))
{
    if (file_ == nullptr || saved_fd_ < 0) {
        throw std::runtime_error("cannot capture a stream");
    }
    // Text buffered earlier belongs to the old destination and must leave before the switch.
    std::fflush(stream_);
    ::dup2(::fileno(file_), ::fileno(stream_));
}

captured_stream::~captured_stream()
{
    std::fflush(stream_);
    ::dup2(saved_fd_, ::fileno(stream_));
    ::close(saved_fd_);
    std::fclose(file_);
}

std::string captured_stream::text() const
{
    std::fflush(stream_);
    return read_whole(file_);
}

child_outcome run_in_child(const std::function<int()>& body, std::chrono::seconds limit)
{
    child_outcome outcome;
    // Both files are shared with the child, which writes them through its
    // standard output and standard error.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
    if (!out || !err) {
        throw std::runtime_error("no files for a child's output");
    }
    // Nothing buffered before the fork may be written twice.
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("cannot start a child");
    }
    if (child == 0) {
        ::dup2(::fileno(out.get()), STDOUT_FILENO);
        ::dup2(::fileno(err.get()), STDERR_FILENO);
        int status = body();
        // _exit does not flush stdio, so buffered output would be lost.
        std::fflush(nullptr);
        ::_exit(status);
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    int wait_status = 0;
    outcome.ended = true;
    while (::waitpid(child, &wait_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &wait_status, 0);
            outcome.ended = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A killed child keeps status -1, not 128 + 9 = 137.
    if (outcome.ended) {
        outcome.status = status_of(wait_status);
    }
    outcome.out = read_whole(out.get());
    outcome.err = read_whole(err.get());
    return outcome;
}
