// CRC-32 by carry-less multiplication (PMULL) on 128-bit vectors. A unit of
// its own because it alone is compiled for the cryptographic extension, to
// which PMULL belongs, and the CRC-32 instructions.
//
// The folding is the one derived in fold.h, with its constants: a
// 16-byte load puts the first 8 bytes in the low half as on x86-64, and
// PMULL, like PCLMULQDQ, multiplies the bit patterns of two 64-bit halves.
// Eight lanes are folded at a time, each carried 1024 bits forward by
// x^(1024+31) and x^(1024-33) mod P for its halves, then single lanes by
// x^(128+31) and x^(128-33) mod P.
// The last lane needs no Barrett step: it stands for all the data so far,
// the register included, so the register it leaves, v * x^32 mod P, is what
// CRC32X leaves after its 16 bytes, starting from a register of zero. The
// kernel therefore needs the CRC-32 instructions too; cores with PMULL have
// them as a rule, and one without runs a kernel further down the table. It
// leaves short data and the last few bytes to their kernel.
#include <arm_acle.h>
#include <arm_neon.h>

#include "arm/kernels.h"
#include "fold.h"

namespace {

// One 128-bit lane to a vector, as in the PCLMULQDQ kernel.
struct neon_ops {
    using vector = uint64x2_t;
    static vector load(const unsigned char* data) { return vreinterpretq_u64_u8(vld1q_u8(data)); }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        return veorq_u64(load(data), vcombine_u64(vcreate_u64(reg), vcreate_u64(0)));
    }
    static vector broadcast(fold_multipliers k)
    {
        return vcombine_u64(vcreate_u64(k.first_half), vcreate_u64(k.second_half));
    }
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        poly64x2_t a = vreinterpretq_p64_u64(lanes);
        poly64x2_t b = vreinterpretq_p64_u64(multipliers);
        vector first = vreinterpretq_u64_p128(vmull_p64(vgetq_lane_p64(a, 0), vgetq_lane_p64(b, 0)));
        vector second = vreinterpretq_u64_p128(vmull_high_p64(a, b));
        return veorq_u64(veorq_u64(first, second), next);
    }
    static std::uint32_t reduce(vector lane)
    {
        return __crc32d(__crc32d(0, vgetq_lane_u64(lane, 0)), vgetq_lane_u64(lane, 1));
    }
    static std::uint32_t rest(std::uint32_t reg, const unsigned char* data, std::size_t size)
    {
        return crc32_arm_crc32(reg, data, size);
    }
};

} // namespace

std::uint32_t crc32_pmull(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<neon_ops, 8>(reg, data, size);
}
