// Standard output, checked: every write that fails is remembered, so that a
// listing or a summary cut short is never taken for a whole one; and the
// credit lines that open a run.
#pragma once

#include <string_view>

#include "common.h"

// The two credit lines and the empty line after them, on standard error.
void print_credit_lines();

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
