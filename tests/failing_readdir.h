// Makes one reading of a directory fail part-way, as a failing disk or a
// server that goes away makes it fail, and counts the calls of readdir. The
// unit tests are linked with --wrap=readdir64, which sends every call of
// readdir through here (with 64-bit file offsets, readdir is readdir64),
// the library's included.
#pragma once

#include <cstddef>

// The call of readdir that follows the next `entries` ones fails with EIO,
// once; the calls before it and after it read as usual.
void fail_readdir_after(std::size_t entries);

// How many times readdir has been called so far, failed calls and those
// that found no more entries included: one reading of a directory of n
// entries takes n + 1.
std::size_t readdir_calls();
