// Makes directories read as data, as a few file systems let them, where
// Linux's own fail the read with EISDIR. The unit tests are linked with
// --wrap=read, which sends every call of read through here, the library's
// included.
#pragma once

// While one lives, a read of a directory reads as the end of an empty file.
class directories_read_as_data {
public:
    directories_read_as_data();
    ~directories_read_as_data();
    directories_read_as_data(const directories_read_as_data&) = delete;
    directories_read_as_data& operator=(const directories_read_as_data&) = delete;
};
