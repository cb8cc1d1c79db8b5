// CRC-32 with the ARMv8 CRC-32 instructions, three streams at a time, on
// ARM64 and in 32-bit state alike. A unit of its own because it alone is
// compiled for them.
//
// The mathematics. CRC32X advances the register over 8 bytes exactly as the
// byte loop does, with this polynomial; in 32-bit state, which has no
// doubleword form, __crc32d is two CRC32W. Each instruction waits on the one
// before it for the register, and takes two or three cycles where a core
// can start one every cycle; so a block of 3 * L bytes is cut into three
// streams of L bytes, A, B and C, run side by side, A from the register r
// and B and C from zero, ending in the registers a, b and c. The register is
// linear in the data and the starting register, and a register carried over
// n zero bits becomes r * x^n mod P, so with crc(r, M) the register after M,
//   crc(r, A B C) = crc(r, A) * x^(16L) + crc(0, B) * x^(8L) + crc(0, C)  mod P
//                 = ((a * x^(8L) + b) * x^(8L) + c)  mod P.
// Without a carry-less multiply (this kernel is the one for cores that lack
// PMULL), multiplying by the constant x^(8L) mod P uses that it is linear
// over the bits of the register: the product is the sum of what each of its
// four bytes contributes, four lookups in tables that hold, at entry v of
// table k, the byte v placed at byte k of a register, times x^(8L) mod P.
// They are derived while compiling, for each stream length.
//
// A block of long streams takes a third of a read block, in whole words, so
// that each full block from file_crc32 is one block of streams and 16 bytes,
// and the join, two dependent lookups of four, is lost among some two
// thousand instructions. What is left goes through blocks of short streams,
// where the join weighs more against the 96 instructions of a block but
// still less than running them one after another, and the last few hundred
// bytes through a single stream.
#include <arm_acle.h>

#include <array>
#include <bit>
#include <cstring>

#include "arm/kernels.h"
#include "powers.h"

namespace {

// The instructions take a word's first byte in its lowest bits, where a
// little-endian load puts it.
static_assert(std::endian::native == std::endian::little);

using multiply_tables = std::array<std::array<std::uint32_t, 256>, 4>;

constexpr multiply_tables make_multiply_tables(std::uint32_t factor)
{
    multiply_tables tables{};
    for (std::size_t k = 0; k < tables.size(); ++k) {
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            tables[k][byte] = multiply_mod_p(byte << (8 * k), factor);
        }
    }
    return tables;
}

// x^(8 * bytes) mod P, as tables of its multiples.
template <std::size_t bytes>
constexpr multiply_tables TIMES_X_POW_8_BYTES = make_multiply_tables(x_pow_mod_p(8 * bytes));

std::uint32_t multiply(std::uint32_t reg, const multiply_tables& tables)
{
    return (tables[0][reg & 0xFF] ^ tables[1][(reg >> 8) & 0xFF]) ^
           (tables[2][(reg >> 16) & 0xFF] ^ tables[3][reg >> 24]);
}

template <class word> word load(const unsigned char* data)
{
    word value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The register after the 3 * stream_bytes bytes at block.
template <std::size_t stream_bytes> std::uint32_t three_streams(std::uint32_t reg, const unsigned char* block)
{
    static_assert(stream_bytes % 8 == 0);
    std::uint32_t first = reg;
    std::uint32_t second = 0;
    std::uint32_t third = 0;
    for (std::size_t i = 0; i < stream_bytes; i += 8) {
        first = __crc32d(first, load<std::uint64_t>(block + i));
        second = __crc32d(second, load<std::uint64_t>(block + stream_bytes + i));
        third = __crc32d(third, load<std::uint64_t>(block + 2 * stream_bytes + i));
    }
    const multiply_tables& shift = TIMES_X_POW_8_BYTES<stream_bytes>;
    return multiply(multiply(first, shift) ^ second, shift) ^ third;
}

std::uint32_t one_stream(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    for (; size >= 8; data += 8, size -= 8) {
        reg = __crc32d(reg, load<std::uint64_t>(data));
    }
    if ((size & 4) != 0) {
        reg = __crc32w(reg, load<std::uint32_t>(data));
        data += 4;
    }
    if ((size & 2) != 0) {
        reg = __crc32h(reg, load<std::uint16_t>(data));
        data += 2;
    }
    if ((size & 1) != 0) {
        reg = __crc32b(reg, *data);
    }
    return reg;
}

constexpr std::size_t LONG_STREAM = READ_BLOCK_SIZE / 3 / 8 * 8;
constexpr std::size_t SHORT_STREAM = 256;

} // namespace

std::uint32_t crc32_arm_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    for (; size >= 3 * LONG_STREAM; data += 3 * LONG_STREAM, size -= 3 * LONG_STREAM) {
        reg = three_streams<LONG_STREAM>(reg, data);
    }
    for (; size >= 3 * SHORT_STREAM; data += 3 * SHORT_STREAM, size -= 3 * SHORT_STREAM) {
        reg = three_streams<SHORT_STREAM>(reg, data);
    }
    return one_stream(reg, data, size);
}
