// CRC-32 by carry-less multiplication with RISC-V's Zbc extension (CLMUL and
// CLMULH) on 64-bit registers. A unit of its own because it alone is
// compiled for Zbc, which the RV64GC baseline lacks.
//
// The folding is the one derived in fold.h, with its constants, on lanes of
// two registers: a little-endian load puts the first 8 bytes of a lane, h,
// in one and the last 8, l, in the other, as the low and the high half of
// the 128-bit lane that fold.h reasons about. CLMUL and CLMULH give the low
// and the high 64 bits of the carry-less product of two registers, so the
// 95-bit product of a half and a 32-bit constant takes one of each, and a
// lane carried d bits forward onto the lane `next` is
//   low  = clmul(h, x^(d+31) mod P) ^ clmul(l, x^(d-33) mod P) ^ next.low,
//   high = clmulh(h, x^(d+31) mod P) ^ clmulh(l, x^(d-33) mod P) ^ next.high:
// four multiplies that wait on nothing but the lane's own load. Four lanes
// are folded at a time, sixteen multiplies for a core to overlap, within
// the registers that the lanes and their constants leave free. RISC-V lets
// a misaligned load be slow or trapped and emulated, and compilers build it
// from single bytes, so the folding starts at the first 8-byte boundary.
//
// The last lane needs no Barrett step: it stands for all the data so far,
// the register included, so the register that it leaves, v * x^32 mod P, is
// what the table loop leaves after the lane's 16 bytes from a register of
// zero. Those sixteen lookups come once a call, beside some four thousand
// multiplies for a read block; the table loop also takes the last bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fold.h"
#include "riscv/kernels.h"

namespace {

// Loads and stores take the first byte at the lowest bits.
static_assert(std::endian::native == std::endian::little);

// GCC 12 has no intrinsics for Zbc. The instructions have no side effects,
// so the compiler may move and merge them like any arithmetic.
std::uint64_t clmul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t low;
    __asm__("clmul %0, %1, %2" : "=r"(low) : "r"(a), "r"(b));
    return low;
}

std::uint64_t clmulh(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t high;
    __asm__("clmulh %0, %1, %2" : "=r"(high) : "r"(a), "r"(b));
    return high;
}

// A 16-byte lane as two registers, or the two multipliers of a fold.
struct register_pair {
    std::uint64_t low;
    std::uint64_t high;
};

struct zbc_ops {
    using vector = register_pair;
    static vector load(const unsigned char* data)
    {
        const unsigned char* aligned = std::assume_aligned<8>(data);
        vector lane;
        std::memcpy(&lane.low, aligned, 8);
        std::memcpy(&lane.high, aligned + 8, 8);
        return lane;
    }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        vector lane = load(data);
        lane.low ^= reg;
        return lane;
    }
    static vector broadcast(fold_multipliers k) { return {k.first_half, k.second_half}; }
    static vector fold(vector lane, vector multipliers, vector next)
    {
        return {clmul(lane.low, multipliers.low) ^ clmul(lane.high, multipliers.high) ^ next.low,
                clmulh(lane.low, multipliers.low) ^ clmulh(lane.high, multipliers.high) ^ next.high};
    }
    static std::uint32_t reduce(vector lane)
    {
        unsigned char bytes[16];
        std::memcpy(bytes, &lane.low, 8);
        std::memcpy(bytes + 8, &lane.high, 8);
        return crc32_slice16(0, bytes, sizeof bytes);
    }
};

} // namespace

std::uint32_t crc32_zbc(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    std::size_t head = std::min(size, (8 - reinterpret_cast<std::uintptr_t>(data) % 8) % 8);
    return fold_crc32<zbc_ops, 4>(crc32_slice16(reg, data, head), data + head, size - head);
}
