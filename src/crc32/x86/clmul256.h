// The 256-bit VPCLMULQDQ operations of the folding kernel (fold.h), two
// lanes to a register: the whole of the 256-bit kernel, and the halves of
// the 512-bit one. The units that include it are compiled for AVX2 and
// VPCLMULQDQ.
#pragma once

#include "x86/clmul.h"

// Internal linkage, as in fold.h.
namespace { // NOLINT(cert-dcl59-cpp)

struct ymm_ops : split_folding<32> {
    using vector = __m256i;
    using half_ops = xmm_ops;
    static vector load(const unsigned char* data) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data)); }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        return _mm256_xor_si256(load(data), _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<int>(reg))));
    }
    static vector broadcast(fold_multipliers k) { return _mm256_broadcastsi128_si256(xmm_ops::broadcast(k)); }
    static products multiply(vector lanes, vector multipliers)
    {
        return {_mm256_clmulepi64_epi128(lanes, multipliers, 0x00), _mm256_clmulepi64_epi128(lanes, multipliers, 0x11)};
    }
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        const products halves = multiply(lanes, multipliers);
        return _mm256_xor_si256(_mm256_xor_si256(halves.first, halves.second), next);
    }
    // The main loop's fold, its sum from the second product, as xmm_ops
    // add theirs.
    static vector add(products halves, vector next)
    {
        return _mm256_xor_si256(_mm256_xor_si256(halves.second, halves.first), next);
    }
    template <int index> static __m128i half(vector lanes)
    {
        return index == 0 ? _mm256_castsi256_si128(lanes) : _mm256_extracti128_si256(lanes, 1);
    }

    // The register that the two lanes and the 16-byte block at data, where
    // size is 16 rather than 0, leave (fold.h): both lanes multiplied at
    // once, each by its own distance into the reduction's 96-bit frame, and
    // the block carried there meanwhile; then Barrett's step. Halving and
    // the reduction's first step would wait on two multiplies in turn.
    static std::uint32_t reduce_whole(vector lanes, const unsigned char* data, std::size_t size)
    {
        const bool block = size != 0;
        const products halves = multiply(lanes, block ? by_lane(FOLD_BY_BITS<320>, FOLD_BY_BITS<192>)
                                                      : by_lane(FOLD_BY_BITS<192>, FOLD_BY_BITS<64>));
        const vector carried = _mm256_xor_si256(halves.first, halves.second);
        __m128i s96 = _mm_xor_si128(half<0>(carried), half<1>(carried));
        if (block) {
            s96 = xmm_ops::fold(xmm_ops::load(data), xmm_ops::broadcast(FOLD_BY_BITS<64>), s96);
        }
        return xmm_ops::reduce_96(s96);
    }

private:
    // Multipliers of its own for each lane.
    static vector by_lane(fold_multipliers first, fold_multipliers second)
    {
        return _mm256_set_epi64x(static_cast<long long>(second.second_half), static_cast<long long>(second.first_half),
                                 static_cast<long long>(first.second_half), static_cast<long long>(first.first_half));
    }
};

} // namespace
