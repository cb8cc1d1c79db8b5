// The standard CRC-32 of zip and zlib (ISO-HDLC, IEEE 802.3), and the loop
// that computes it over an open file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The polynomial x^32 + x^26 + x^23 + ... + 1 with its bits reversed, since
// this CRC feeds each byte least significant bit first.
inline constexpr std::uint32_t CRC32_POLYNOMIAL = 0xEDB88320;

// Entry i is the register after feeding the single byte i into a register
// of zero: the remainder of i * x^32 modulo the polynomial, reflected.
constexpr std::array<std::uint32_t, 256> make_crc32_table()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t reg = byte;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg >> 1) ^ ((reg & 1) != 0 ? CRC32_POLYNOMIAL : 0);
        }
        table[byte] = reg;
    }
    return table;
}

inline constexpr std::array<std::uint32_t, 256> CRC32_TABLE = make_crc32_table();

// Bytes read from a file at a time.
inline constexpr std::size_t READ_BLOCK_SIZE = 16384;

// A kernel advances the raw CRC register over size bytes; it neither presets
// nor complements it.
using crc32_kernel = std::uint32_t (*)(std::uint32_t reg, const unsigned char* data, std::size_t size);

// One table lookup per byte.
std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size);

// The CRC-32 of data appended to a message whose CRC-32 is crc (0 for an
// empty message), as zlib's crc32() counts it.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size);

// Reads fd from its current position to its end. Returns 0 with the file's
// CRC-32 in crc, or 1 with errno describing the failed read and crc left
// alone. fd is neither moved back nor closed.
int file_crc32(int fd, std::uint32_t& crc);
