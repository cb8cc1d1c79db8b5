// The constants of the CRC-32 engine that its kernels share with the rest of
// it: the polynomial, its byte table and the size of a read.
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
