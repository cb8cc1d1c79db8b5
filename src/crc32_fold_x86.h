// The carry-less multiply folding kernel of CRC-32, written once for any
// vector width. Each x86-64 kernel unit includes it, supplies the vector
// operations of its width and compiles it with that width's instruction-set
// flags. Everything here has internal linkage, so that no unit's copy, built
// with wider instructions, can stand in for another's at link time.
//
// The mathematics. Take the data as a polynomial D over GF(2), the first bit
// (bit 0 of byte 0) its highest coefficient. With the register added into
// the first 32 bits, the register after the data is D * x^32 mod P. Only the
// remainder matters, so any part of D may be replaced by another of the same
// remainder.
//
// Lanes. A 16-byte load is a polynomial v = h * x^64 + l of degree below 128:
// h is the first 8 bytes (the low qword, as the machine sees it), l the last
// 8; coefficient x^(127-k) sits at bit k. Carrying a lane d bits further
// from the end of the data multiplies it by x^d:
//   v * x^d = h * x^(d+64) + l * x^d  ==  h * (x^(d+64) mod P) + l * (x^d mod P),
// which again has degree below 128 and is added (XORed) into the lane that
// lies d bits later. PCLMULQDQ multiplies bit patterns: reflected operands
// of n and m bits give their reflected product in bits 0 to n+m-2. The
// 64-bit h times a 32-bit constant c fills bits 0 to 94, degrees 127 down to
// 33 of a lane, so the lane holds h * c * x^33. Hence the constants
//   for h: x^(d+64-33) = x^(d+31) mod P,    for l: x^(d-33) mod P.
// Several vectors are folded in parallel, each d = 8 * (bytes per loop step)
// ahead, because a multiply takes several cycles and the vectors do not wait
// on one another; at the end they are folded one into the next.
//
// The last lane, v, leaves the register v * x^32 mod P.
//   128 -> 96 bits: v * x^32 = h * x^96 + l * x^32 == h * (x^96 mod P) + l * x^32.
//     In a 96-bit frame the 95-bit product h * c stands for h * c * x, so c
//     is x^95 mod P; l * x^32 is l shifted into bits 0 to 63.
//   96 -> 64 bits: of S = s * x^64 + t, s * x^64 becomes s * (x^64 mod P);
//     the 63-bit product again stands for one degree more, so x^63 mod P.
//   64 -> 32 bits, Barrett: for R = a * x^32 + b,
//     q = floor(R / P) = floor(a * floor(x^64 / P) / x^32), exactly, since
//     no carries spoil the estimate over GF(2). R + q * P has degree below
//     32: it is R mod P, the register.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "crc32.h"
#include "crc32_powers.h"

// Each kernel unit needs a copy of its own, built with its own instruction
// set, hence internal linkage in a header.
namespace { // NOLINT(cert-dcl59-cpp)

// Multipliers that carry a 16-byte lane d bits forward, for its first and
// its second 8 bytes.
struct fold_multipliers {
    std::uint64_t first_half;
    std::uint64_t second_half;
};

// A variable template, so that the constants are computed while compiling
// even where the distance depends on a kernel's template arguments.
template <unsigned bits> constexpr fold_multipliers FOLD_BY_BITS = {x_pow_mod_p(bits + 31), x_pow_mod_p(bits - 33)};

constexpr std::uint64_t X_POW_95_MOD_P = x_pow_mod_p(95);
constexpr std::uint64_t X_POW_63_MOD_P = x_pow_mod_p(63);
constexpr std::uint64_t FLOOR_X_POW_64_DIV_P = floor_x_pow_64_div_p();

__m128i load_128(const unsigned char* data)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

__m128i multipliers_128(fold_multipliers k)
{
    return _mm_set_epi64x(static_cast<long long>(k.second_half), static_cast<long long>(k.first_half));
}

// lane * x^d + next, for multipliers of distance d.
__m128i fold_128(__m128i lane, __m128i multipliers, __m128i next)
{
    __m128i first = _mm_clmulepi64_si128(lane, multipliers, 0x00);
    __m128i second = _mm_clmulepi64_si128(lane, multipliers, 0x11);
    return _mm_xor_si128(_mm_xor_si128(first, second), next);
}

// The register that the 128 bits of lane leave, in the three steps derived
// at the top.
std::uint32_t reduce_128(__m128i lane)
{
    const __m128i low_32_bits = _mm_set_epi64x(0, 0xFFFFFFFF);
    const __m128i shrink =
        _mm_set_epi64x(static_cast<long long>(X_POW_63_MOD_P), static_cast<long long>(X_POW_95_MOD_P));
    const __m128i barrett =
        _mm_set_epi64x(static_cast<long long>(CRC32_POLYNOMIAL_33), static_cast<long long>(FLOOR_X_POW_64_DIV_P));

    __m128i s = _mm_xor_si128(_mm_clmulepi64_si128(lane, shrink, 0x00), _mm_srli_si128(lane, 8));
    __m128i top = _mm_and_si128(s, low_32_bits);
    __m128i r = _mm_xor_si128(_mm_clmulepi64_si128(top, shrink, 0x10), _mm_srli_si128(s, 4));
    // b adds to R * floor(x^64 / P) only below x^64, so the whole of R may
    // enter the multiply; q is the top 32 bits of the product.
    __m128i q = _mm_and_si128(_mm_clmulepi64_si128(r, barrett, 0x00), low_32_bits);
    __m128i q_times_p = _mm_clmulepi64_si128(q, barrett, 0x10);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(r, q_times_p), 4)));
}

// The 128-bit vector operations: the whole of the PCLMULQDQ kernel, and the
// last lanes of every other.
struct xmm_ops {
    using vector = __m128i;
    static vector load(const unsigned char* data) { return load_128(data); }
    // The register enters the first 32 bits of the data.
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        return _mm_xor_si128(load_128(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    }
    static vector broadcast(fold_multipliers k) { return multipliers_128(k); }
    static vector fold(vector lanes, vector multipliers, vector next) { return fold_128(lanes, multipliers, next); }
    static __m128i narrow(vector lanes) { return lanes; }
};

// The kernel: folds `parallel` vectors of `ops` at a time while the data
// lasts, then single vectors, then 16-byte lanes, reduces to the register and
// leaves the last few bytes to the byte loop. ops::narrow folds the 128-bit
// lanes of one vector into a single lane.
template <class ops, int parallel>
std::uint32_t fold_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    using vector = typename ops::vector;
    constexpr std::size_t WIDTH = sizeof(vector);
    constexpr std::size_t STRIDE = WIDTH * parallel;

    if (size < 16) {
        return crc32_bytewise(reg, data, size);
    }
    __m128i lane;
    if (size >= WIDTH) {
        const vector by_width = ops::broadcast(FOLD_BY_BITS<8 * WIDTH>);
        vector folded;
        if (size >= STRIDE) {
            vector vectors[parallel];
            vectors[0] = ops::load_seeded(data, reg);
            for (int i = 1; i < parallel; ++i) {
                vectors[i] = ops::load(data + i * WIDTH);
            }
            data += STRIDE;
            size -= STRIDE;
            const vector by_stride = ops::broadcast(FOLD_BY_BITS<8 * STRIDE>);
            for (; size >= STRIDE; data += STRIDE, size -= STRIDE) {
                for (int i = 0; i < parallel; ++i) {
                    vectors[i] = ops::fold(vectors[i], by_stride, ops::load(data + i * WIDTH));
                }
            }
            folded = vectors[0];
            for (int i = 1; i < parallel; ++i) {
                folded = ops::fold(folded, by_width, vectors[i]);
            }
        } else {
            folded = ops::load_seeded(data, reg);
            data += WIDTH;
            size -= WIDTH;
        }
        for (; size >= WIDTH; data += WIDTH, size -= WIDTH) {
            folded = ops::fold(folded, by_width, ops::load(data));
        }
        lane = ops::narrow(folded);
    } else {
        lane = xmm_ops::load_seeded(data, reg);
        data += 16;
        size -= 16;
    }
    const __m128i by_one_lane = multipliers_128(FOLD_BY_BITS<128>);
    for (; size >= 16; data += 16, size -= 16) {
        lane = fold_128(lane, by_one_lane, load_128(data));
    }
    return crc32_bytewise(reduce_128(lane), data, size);
}

} // namespace
