// Makes the reads of one descriptor stop where a test says: at offsets of
// its choice, so that a reader sees its bytes in pieces cut there, and at
// an offset where the next read fails. The unit tests are linked with
// --wrap=read, which sends every call of read through here, the library's
// included; the reads of other descriptors go on as usual.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

struct read_script {
    int fd = -1;
    // No read goes past one of these offsets in one call.
    std::vector<std::size_t> cuts;
    // Once this many bytes have been read, every read fails with error.
    std::optional<std::size_t> fail_at;
    int error = 0;
};

// Scripts the reads of script.fd from now on, counting from 0; the script
// before it ends.
void script_reads(const read_script& script);

// The bytes read from the scripted descriptor so far.
std::size_t scripted_bytes_read();
