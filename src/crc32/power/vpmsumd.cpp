// CRC-32 by carry-less multiplication on POWER8 (VPMSUMD), little-endian.
// A unit of its own for its vector operations; POWER8 is the baseline of
// little-endian 64-bit POWER, so it needs no flags and no probe.
//
// The folding and the reduction are the ones that fold.h derives, with its
// constants. VPMSUMD multiplies the two 64-bit halves of one vector by those
// of another and adds the two products: (a0 * b0) + (a1 * b1), one whole
// fold step. In little-endian element order a 16-byte load holds the data as
// x86-64 sees it: element 0 the first 8 bytes, the low half of the 128-bit
// value, whose bit k is bit k of fold.h's frame. The product of two 64-bit
// halves fills bits 0 to 126 in the same way, so element 0 of the
// multipliers is the constant for the first half, x^(d+31) mod P, and
// element 1 that for the second, x^(d-33) mod P. Eight lanes are folded at a
// time.
//
// In the reduction, multiplying a half by the constant 1 places it unchanged
// in bits 0 to 63, and by 0 leaves it out, so that each step is one VPMSUMD:
// S = (h * x^95 mod P) + (l * 1), multipliers {x^95 mod P, 1}; q = a times
// the quotient, multipliers {floor(x^96 / P), 0}, which take a, S's
// element 0, alone; then q * P + S, P in element 0 again. The register
// comes out in bits 64 to 95, word 2 of the last vector.
#include <altivec.h>

#include "fold.h"
#include "power/kernels.h"

namespace {

using u64x2 = __vector unsigned long long;
using u32x4 = __vector unsigned int;
using u8x16 = __vector unsigned char;

u64x2 multiply_sum(u64x2 a, u64x2 b)
{
    return __builtin_crypto_vpmsumd(a, b);
}

struct vsx_ops {
    using vector = u64x2;

    static vector load(const unsigned char* data) { return reinterpret_cast<vector>(vec_xl(0, data)); }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        const vector seed = {reg, 0};
        return vec_xor(load(data), seed);
    }
    static vector broadcast(fold_multipliers k) { return vector{k.first_half, k.second_half}; }
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        return vec_xor(multiply_sum(lanes, multipliers), next);
    }

    // The register that the 128 bits of lane leave, in the two steps that
    // fold.h derives.
    static std::uint32_t reduce(vector lane)
    {
        const u64x2 shrink = {X_POW_95_MOD_P, 1};
        const u64x2 quotient = {FLOOR_X_POW_96_DIV_P, 0};
        const u64x2 polynomial = {CRC32_POLYNOMIAL_33, 0};

        u64x2 s = multiply_sum(lane, shrink);
        u64x2 q = multiply_sum(s, quotient);
        u64x2 r = vec_xor(multiply_sum(q, polynomial), s);
        return vec_extract(reinterpret_cast<u32x4>(r), 2);
    }

    // The lane that stands for lane followed by the size bytes at data, 1
    // to 15 of them. The 16 + size bytes are cut anew: the lane's first size
    // bytes become a lane of their own behind 16 - size zero bytes, which
    // add nothing to the polynomial, and are carried 128 bits forward onto
    // the last 16 bytes, the rest of the lane followed by the new bytes.
    // Those are read as the 16 bytes that end where the data does, of which
    // the first 16 - size are what the lane already holds and are replaced
    // by it. Byte j of a vector is byte j of the data, and a permutation's
    // index k picks byte k of its first operand below 16 and byte k - 16 of
    // its second from there, so j + size picks the lane's byte size places
    // later, or a zero.
    static vector fold_tail(vector lane, const unsigned char* data, std::size_t size)
    {
        const u8x16 byte_index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const u8x16 zero = {};
        const u8x16 bytes = reinterpret_cast<u8x16>(lane);
        u8x16 later = vec_add(byte_index, vec_splats(static_cast<unsigned char>(size)));
        u8x16 head = vec_perm(zero, bytes, later);
        u8x16 rest_of_lane = vec_perm(bytes, zero, later);
        const auto new_bytes = vec_cmpgt(later, vec_splats(static_cast<unsigned char>(15)));
        u8x16 last = vec_sel(rest_of_lane, vec_xl(0, data + size - 16), new_bytes);
        return fold(reinterpret_cast<vector>(head), broadcast(FOLD_BY_BITS<128>), reinterpret_cast<vector>(last));
    }
};

} // namespace

std::uint32_t crc32_vpmsumd(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<vsx_ops, 8>(reg, data, size);
}
