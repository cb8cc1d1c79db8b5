// The CRC-32 one bit at a time, straight from its definition, as an oracle
// that shares nothing with the program's table and kernels and needs no
// library on any architecture.
#pragma once

#include <cstdint>
#include <span>

// Each byte enters the register least significant bit first; a bit that
// leaves the register's bottom brings in the reflected polynomial.
inline std::uint32_t reference_crc32(std::span<const unsigned char> data)
{
    std::uint32_t reg = 0xFFFFFFFF;
    for (unsigned char byte : data) {
        reg ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg >> 1) ^ ((reg & 1) != 0 ? 0xEDB88320 : 0);
        }
    }
    return ~reg;
}
