// CRC-32 by carry-less multiplication on 512-bit vectors, four lanes to a
// register. A unit of its own because it alone is compiled for AVX-512 and
// VPCLMULQDQ. AVX-512VL among its flags lets the compiler take the 128- and
// 256-bit lanes' three-way XORs of the last steps as one VPTERNLOGQ each, as
// the 512-bit folds take theirs: shorter the chain that a call waits on,
// which at lengths of a few hundred bytes is most of its time.
#include "x86/clmul256.h"
#include "x86/kernels.h"

namespace {

struct zmm_ops : split_folding<64> {
    using vector = __m512i;
    using half_ops = ymm_ops;
    static vector load(const unsigned char* data) { return _mm512_loadu_si512(data); }
    static vector load_seeded(const unsigned char* data, std::uint32_t reg)
    {
        return _mm512_xor_si512(load(data), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(reg))));
    }
    static vector broadcast(fold_multipliers k)
    {
        auto first = static_cast<long long>(k.first_half);
        auto second = static_cast<long long>(k.second_half);
        return _mm512_set_epi64(second, first, second, first, second, first, second, first);
    }
    static products multiply(vector lanes, vector multipliers)
    {
        return {_mm512_clmulepi64_epi128(lanes, multipliers, 0x00), _mm512_clmulepi64_epi128(lanes, multipliers, 0x11)};
    }
    // next ^ first ^ second, next first: GCC 12 then writes each result
    // over the lane it folds, where the other orders cost a register copy
    // for each lane of the main loop.
    static vector add(products halves, vector next)
    {
        return _mm512_ternarylogic_epi64(next, halves.first, halves.second, 0x96);
    }
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        return add(multiply(lanes, multipliers), next);
    }
    // The zeroing form of the extract, because GCC 12 takes the undefined
    // value that the plain form (and the cast to 256 bits) passes through
    // for an uninitialised read (GCC bug 105593).
    template <int index> static __m256i half(vector lanes)
    {
        return _mm512_maskz_extracti64x4_epi64(0xF, lanes, index);
    }
};

} // namespace

std::uint32_t crc32_vpclmulqdq_avx512(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<zmm_ops, 8>(reg, data, size);
}
