// The 128-bit PCLMULQDQ operations of the folding kernel (fold.h) and
// the reduction of its last lane. Each x86 kernel unit includes it,
// supplies the vector operations of its width and compiles it with that
// width's instruction-set flags.
//
// A lane holds its 128 bits as fold.h numbers them: bit k of the register
// is bit k of its frame, bits 0 to 63 in the low quadword. The steps of the
// reduction keep S at the low end of the register (s96), so that a is its
// low quadword, and the register comes out in bits 64 to 95, its third
// 32-bit word.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fold.h"
#include "kernel.h"

// Internal linkage, as in fold.h.
namespace { // NOLINT(cert-dcl59-cpp)

// Sixteen bytes from SHUFFLE_WINDOW + k, as the byte indices of a shuffle
// (PSHUFB: an index with its top bit set gives a zero), move the vector's
// bytes k - 16 places along: up by 16 - k for k <= 16, zeros entering
// below, and down by k - 16 for k >= 16, zeros entering above.
constexpr unsigned char SHUFFLE_WINDOW[48] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, //
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15,   //
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, //
};

// The vector of each width in bytes, which the operations below take as
// their template argument: a vector type itself would lose its attributes
// there.
template <std::size_t bytes> struct clmul_vector;
template <> struct clmul_vector<16> {
    using type = __m128i;
};
template <> struct clmul_vector<32> {
    using type = __m256i;
};
template <> struct clmul_vector<64> {
    using type = __m512i;
};

// What the vector operations of every width share for their main loop
// (fold.h): the two products of a lane's halves, and in_order.
template <std::size_t bytes> struct split_folding {
    using vector_type = typename clmul_vector<bytes>::type;
    struct products {
        vector_type first;
        vector_type second;
    };

#if defined(__AVX__) && defined(__x86_64__)
    // An empty volatile statement that takes the value in its register:
    // the value is computed before it, and GCC's scheduler moves nothing
    // across a volatile statement. Only with the three-operand encoding:
    // in the legacy one every addition held back costs a register copy (the
    // XOR overwrites its first operand) and a load of its own (it takes
    // only aligned memory operands), and the loop ran slower than as the
    // compiler orders it. And only with x86-64's sixteen vector registers,
    // which hold the products in flight (fold.h); i386 has eight. The 256-
    // and 512-bit loops gain from it as the 128-bit one does
    // (bench/README.md).
    static void in_order(vector_type& value)
    {
        asm volatile("" : "+v"(value));
    }
    static void in_order(products& halves)
    {
        in_order(halves.first);
        in_order(halves.second);
    }
#endif
};

// The 128-bit vector operations: the whole of the PCLMULQDQ kernels, and
// the last lanes of every other.
struct xmm_ops : split_folding<16> {
    using vector = __m128i;

    static vector load(const unsigned char* data) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data)); }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        return _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    }
    static vector broadcast(fold_multipliers k)
    {
        return _mm_set_epi64x(static_cast<long long>(k.second_half), static_cast<long long>(k.first_half));
    }

    // lane * x^d + next, for multipliers of distance d: the products of
    // the lane's halves, added to next. In the main loop (add) the sum
    // starts from the second product, which the compiler puts in the lane's
    // own register (its multiply is the lane's last use), so that the lane
    // stays there without a copy.
    static products multiply(vector lane, vector multipliers)
    {
        return {_mm_clmulepi64_si128(lane, multipliers, 0x00), _mm_clmulepi64_si128(lane, multipliers, 0x11)};
    }
    static vector add(products halves, vector next)
    {
        return _mm_xor_si128(_mm_xor_si128(halves.second, halves.first), next);
    }
    // The tails fold as the compiler orders the sum, from the first product.
    static vector fold(vector lane, vector multipliers, vector next)
    {
        const products halves = multiply(lane, multipliers);
        return _mm_xor_si128(_mm_xor_si128(halves.first, halves.second), next);
    }

    // The register that the 128 bits of lane leave, in the two steps that
    // fold.h derives for whole halves.
    static std::uint32_t reduce(vector lane)
    {
        const __m128i shrink = _mm_set_epi64x(0, static_cast<long long>(X_POW_95_MOD_P));
        return reduce_96(_mm_xor_si128(_mm_clmulepi64_si128(lane, shrink, 0x00), _mm_srli_si128(lane, 8)));
    }

    // The register that S leaves (s96, the 96-bit frame at the low end),
    // Barrett's step.
    static std::uint32_t reduce_96(vector s96)
    {
        const __m128i barrett =
            _mm_set_epi64x(static_cast<long long>(CRC32_POLYNOMIAL_33), static_cast<long long>(FLOOR_X_POW_96_DIV_P));
        __m128i q = _mm_clmulepi64_si128(s96, barrett, 0x00);
        __m128i q_times_p = _mm_clmulepi64_si128(q, barrett, 0x10);
        return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(s96, q_times_p), 2));
    }

    // The lane that stands for lane followed by the size bytes at data, 1
    // to 15 of them. The 16 + size bytes are cut anew: the lane's first size
    // bytes become a lane of their own behind 16 - size zero bytes, which
    // add nothing to the polynomial, and are carried 128 bits forward onto
    // the last 16 bytes, the rest of the lane followed by the new bytes.
    // Those are read as the 16 bytes that end where the data does, of which
    // the first 16 - size are what the lane already holds and are replaced
    // by it.
    static vector fold_tail(vector lane, const unsigned char* data, std::size_t size)
    {
        const __m128i up = load(SHUFFLE_WINDOW + size);
        const __m128i down = load(SHUFFLE_WINDOW + 16 + size);
        __m128i head = _mm_shuffle_epi8(lane, up);
        // The blend takes the loaded byte where the index's top bit is set,
        // exactly where the shifted lane has run out.
        __m128i last = _mm_blendv_epi8(_mm_shuffle_epi8(lane, down), load(data + size - 16), down);
        return fold(head, broadcast(FOLD_BY_BITS<128>), last);
    }
};

} // namespace
