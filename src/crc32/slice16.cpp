// The portable kernels: CRC-32 a byte at a time through the table, and
// sixteen bytes at a time through sixteen tables, for processors without a
// carry-less multiply.
#include <array>

#include "kernel.h"

std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        reg = CRC32_TABLE[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
    }
    return reg;
}

namespace {

// SLICE_TABLES[k][b] is the register after the byte b and then k zero bytes,
// from a register of zero. The register after sixteen bytes is the XOR of
// what each byte contributes, and a byte that k more bytes follow within the
// step contributes SLICE_TABLES[k] of it; the old register enters the first
// four bytes.
constexpr std::array<std::array<std::uint32_t, 256>, 16> make_slice_tables()
{
    std::array<std::array<std::uint32_t, 256>, 16> tables{};
    tables[0] = CRC32_TABLE;
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            std::uint32_t before = tables[k - 1][byte];
            tables[k][byte] = CRC32_TABLE[before & 0xFF] ^ (before >> 8);
        }
    }
    return tables;
}

constexpr std::array<std::array<std::uint32_t, 256>, 16> SLICE_TABLES = make_slice_tables();

// Assembled byte by byte so that the result is the same on any byte order;
// compilers turn it into a single load where the order is little-endian.
std::uint32_t load_le32(const unsigned char* data)
{
    return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
           std::uint32_t{data[3]} << 24;
}

// What the four bytes of word contribute when `after` more bytes follow the
// last of them within the step.
std::uint32_t word_contribution(std::uint32_t word, std::size_t after)
{
    return (SLICE_TABLES[after + 3][word & 0xFF] ^ SLICE_TABLES[after + 2][(word >> 8) & 0xFF]) ^
           (SLICE_TABLES[after + 1][(word >> 16) & 0xFF] ^ SLICE_TABLES[after][word >> 24]);
}

} // namespace

std::uint32_t crc32_slice16(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    for (; size >= 16; data += 16, size -= 16) {
        // The last twelve bytes do not wait for the register.
        std::uint32_t later = word_contribution(load_le32(data + 4), 8) ^ word_contribution(load_le32(data + 8), 4) ^
                              word_contribution(load_le32(data + 12), 0);
        reg = word_contribution(load_le32(data) ^ reg, 12) ^ later;
    }
    // The same over the last eight and four bytes, leaving at most three to
    // the byte loop.
    if (size >= 8) {
        reg = word_contribution(load_le32(data) ^ reg, 4) ^ word_contribution(load_le32(data + 4), 0);
        data += 8;
        size -= 8;
    }
    if (size >= 4) {
        reg = word_contribution(load_le32(data) ^ reg, 0);
        data += 4;
        size -= 4;
    }
    return crc32_bytewise(reg, data, size);
}
