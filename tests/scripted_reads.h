// Makes the reads of one descriptor stop where a test says: at offsets of
// its choice, so that a reader sees its bytes in pieces cut there, and at
// an offset where the next read fails; and directories read as data. The
// unit tests are linked with --wrap=read, which sends every call of read
// through here, the library's included; the reads of other descriptors go
// on as usual.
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

// While one lives, a read of a directory, which Linux's own file systems
// fail with EISDIR, reads as the end of an empty file, as a few other file
// systems let a directory be read as data.
class directories_read_as_data {
public:
    directories_read_as_data();
    ~directories_read_as_data();
    directories_read_as_data(const directories_read_as_data&) = delete;
    directories_read_as_data& operator=(const directories_read_as_data&) = delete;
};
