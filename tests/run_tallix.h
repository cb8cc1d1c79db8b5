// Runs the built tallix as a separate process and captures what it does.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"

enum class stream_setup {
    capture,     // a pipe the test reads
    closed,      // the descriptor is closed before exec
    dev_full,    // /dev/full: every write fails with ENOSPC
    terminal,    // a pseudo-terminal of its own in raw mode, which the test reads as it reads a pipe
    same_as_out, // for err only: whatever standard output was given
    file,        // for out only: the file at run_request::out_file, created or emptied
};

struct run_request {
    std::vector<std::string> argv; // argv[0] included; empty runs with no arguments at all
    std::string work_dir = ".";
    std::optional<std::string> in; // fed to standard input through a pipe; closed when absent
    stream_setup out = stream_setup::capture;
    stream_setup err = stream_setup::capture;
    std::string out_file;          // where standard output goes with stream_setup::file
    bool unprivileged = false;     // as uid/gid 65534 when the tests run as root
    std::size_t address_space = 0; // a cap on tallix's address space in bytes (RLIMIT_AS); 0 for none
    // A program and its arguments that run tallix for the test (valgrind,
    // a meter); tallix's path and argv[1] onwards follow them, and tallix
    // then sees its own path as argv[0]. Under an emulator the wrapper is a
    // program built for the target too, like the meter.
    std::vector<std::string> wrapper;
};

struct run_result {
    std::string out;
    std::string err;
    int status = -1; // exit status, or 128 + signal number
};

// What a run should give, stream by stream.
struct expected_run {
    std::string err;
    std::string out;
    int status;
};

// Compares each stream and the status, shown naming the run in a failure.
void expect_result(const run_result& result, const expected_run& expected, const std::string& shown);

// The program starts with no descriptors open beyond 0, 1 and 2, so that
// whatever it leaves open at exit is its own.
run_result run_tallix(const run_request& request);

// The request to run tallix with arguments in work_dir: argv[0] "tallix",
// both streams captured.
run_request tallix_request(const std::vector<std::string>& arguments, const std::string& work_dir = ".");

// Shorthand for the common case: runs tallix_request(arguments, work_dir).
run_result run_tallix(const std::vector<std::string>& arguments, const std::string& work_dir = ".");

// The least cap on the address space, a multiple of step, under which
// starts(cap) holds, found by doubling from one step and then halving, as
// more memory never keeps a program from starting; none where it does not
// hold even at 256 MiB.
std::optional<std::size_t> least_cap(const std::function<bool(std::size_t cap)>& starts, std::size_t step);

std::string read_file(const std::string& path);
