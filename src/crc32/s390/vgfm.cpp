// CRC-32 by carry-less multiplication on the vector facility of IBM Z (z13
// and later), with VGFM. A unit of its own because it alone is compiled for
// the vector facility, which the baseline processor lacks.
//
// The folding and the reduction are the ones that fold.h derives, with its
// constants, which take the 16 bytes of a lane as one 128-bit value whose
// bit k is the coefficient x^(127-k): the first byte's lowest bit the
// highest power, as this reflected CRC feeds bits. A big-endian load puts
// the first byte at the top instead, bits 120 to 127 for x^127 down to
// x^120, an order in which no multiply works. Reversing the 16 bytes after
// each load makes it the value that the folding expects: the first byte
// lands in bits 0 to 7, its lowest bit at bit 0, and the last byte's highest
// bit at bit 127. Element 0 of a vector is its high half, so the first 8
// bytes, h, are element 1 and the last 8, l, element 0.
//
// VGFM (vec_gfmsum_128) multiplies the two 64-bit halves of one vector by
// those of another and adds the products, (a0 * b0) + (a1 * b1), and VGFMA
// adds a third vector: one whole fold step. Products of two 64-bit halves
// fill bits 0 to 126 as the folding requires, so element 1 of the
// multipliers is the constant for the first half, x^(d+31) mod P, and
// element 0 that for the second, x^(d-33) mod P. Eight lanes are folded at
// a time.
//
// In the reduction, multiplying a half by the constant 1 places it unchanged
// in bits 0 to 63, and by 0 leaves it out, so that each step is one
// multiply: S = (l * 1) + (h * x^95 mod P), multipliers {1, x^95 mod P};
// q = a times the quotient, multipliers {0, floor(x^96 / P)}, which take a,
// S's element 1, alone; then q * P + S in one VGFMA, P in element 1 again.
// The register comes out in bits 64 to 95, word 1 of the last vector
// counted from the top.
#include <vecintrin.h>

#include "fold.h"
#include "s390/kernels.h"

namespace {

using u64x2 = __vector unsigned long long;
using u32x4 = __vector unsigned int;
using u8x16 = __vector unsigned char;

// (a0 * b0) + (a1 * b1) + c.
u64x2 multiply_sum_add(u64x2 a, u64x2 b, u64x2 c)
{
    return reinterpret_cast<u64x2>(vec_gfmsum_accum_128(a, b, reinterpret_cast<u8x16>(c)));
}

u64x2 multiply_sum(u64x2 a, u64x2 b)
{
    return reinterpret_cast<u64x2>(vec_gfmsum_128(a, b));
}

struct vx_ops {
    using vector = u64x2;

    // 16 bytes at data, reversed as the folding wants them.
    static vector load(const unsigned char* data)
    {
        const u8x16 reverse_bytes = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
        u8x16 bytes = vec_xl(0, data);
        return reinterpret_cast<vector>(vec_perm(bytes, bytes, reverse_bytes));
    }
    // The first 4 bytes, reversed, are the lowest word, element 3.
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        const u32x4 seed = {0, 0, 0, reg};
        return vec_xor(load(data), reinterpret_cast<vector>(seed));
    }
    static vector broadcast(fold_multipliers k) { return vector{k.second_half, k.first_half}; }
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        return multiply_sum_add(lanes, multipliers, next);
    }

    // The register that the 128 bits of lane leave, in the two steps that
    // fold.h derives.
    static std::uint32_t reduce(vector lane)
    {
        const u64x2 shrink = {1, X_POW_95_MOD_P};
        const u64x2 quotient = {0, FLOOR_X_POW_96_DIV_P};
        const u64x2 polynomial = {0, CRC32_POLYNOMIAL_33};

        u64x2 s = multiply_sum(lane, shrink);
        u64x2 q = multiply_sum(s, quotient);
        u64x2 r = multiply_sum_add(q, polynomial, s);
        return vec_extract(reinterpret_cast<u32x4>(r), 1);
    }

    // The lane that stands for lane followed by the size bytes at data, 1
    // to 15 of them. The 16 + size bytes are cut anew: the lane's first size
    // bytes become a lane of their own behind 16 - size zero bytes, which
    // add nothing to the polynomial, and are carried 128 bits forward onto
    // the last 16 bytes, the rest of the lane followed by the new bytes.
    // Those are read as the 16 bytes that end where the data does, of which
    // the first 16 - size are what the lane already holds and are replaced
    // by it. Reversed, byte j of the data is byte 15 - j of a vector, so the
    // first size bytes are its last ones; a permutation's index k picks byte
    // k of its first operand below 16 and byte k - 16 of its second from
    // there, so j + 16 - size picks the lane's byte 16 - size places later,
    // or a zero.
    static vector fold_tail(vector lane, const unsigned char* data, std::size_t size)
    {
        const u8x16 byte_index = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        const u8x16 zero = {};
        const u8x16 bytes = reinterpret_cast<u8x16>(lane);
        u8x16 later = byte_index + vec_splats(static_cast<unsigned char>(16 - size));
        u8x16 head = vec_perm(bytes, zero, later);
        u8x16 rest_of_lane = vec_perm(zero, bytes, later);
        const auto old_bytes = vec_cmpgt(later, vec_splats(static_cast<unsigned char>(15)));
        u8x16 last = vec_sel(reinterpret_cast<u8x16>(load(data + size - 16)), rest_of_lane, old_bytes);
        return fold(reinterpret_cast<vector>(head), broadcast(FOLD_BY_BITS<128>), reinterpret_cast<vector>(last));
    }
};

} // namespace

std::uint32_t crc32_vgfm(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<vx_ops, 8>(reg, data, size);
}
