// Running code of the program's library inside the test, with what it
// writes to standard output and standard error captured.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

// While one lives, what the process writes to standard output or standard
// error (stream) goes to a file of its own instead; text() gives it.
class captured_stream {
public:
    explicit captured_stream(std::FILE* stream);
    ~captured_stream();
    captured_stream(const captured_stream&) = delete;
    captured_stream& operator=(const captured_stream&) = delete;

    // Everything written so far, buffered output included.
    std::string text() const;

private:
    std::FILE* stream_;
    std::FILE* file_;
    int saved_fd_;
};

struct child_outcome {
    bool ended = false; // false when the child was killed at the time limit
    int status = -1;    // its exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs body in a child process and exits with what it returns, so that
// whatever body changes of the process (the working directory, what the
// library keeps for the rest of a run) and whatever crashes there stay in
// the child. A child still running after limit is killed, so that a body
// that never ends fails its test instead of hanging the suite.
child_outcome run_in_child(const std::function<int()>& body, std::chrono::seconds limit);
