// The standard CRC-32 of zip and zlib (ISO-HDLC, IEEE 802.3), and the loop
// that computes it over an open file.
#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of data appended to a message whose CRC-32 is crc (0 for an
// empty message), as zlib's crc32() counts it.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size);

// What a function that can fail returns: 0 for success, otherwise the errno
// value that says why. The tool names it alike; the engine does not include
// the tool's headers.
using error_number = int;

// Reads fd from its current position to its end. Returns 0 with the file's
// CRC-32 in crc, or the error number of the failed read with crc left
// alone. fd is neither moved back nor closed.
[[nodiscard]] error_number file_crc32(int fd, std::uint32_t& crc);
