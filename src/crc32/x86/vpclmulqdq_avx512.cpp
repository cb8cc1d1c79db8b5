// CRC-32 by carry-less multiplication on 512-bit vectors, four lanes to a
// register. A unit of its own because it alone is compiled for AVX-512 and
// VPCLMULQDQ. AVX-512VL among its flags lets the compiler take the 128- and
// 256-bit lanes' three-way XORs of the last steps as one VPTERNLOGQ each, as
// the 512-bit folds take theirs: shorter the chain that a call waits on,
// which at lengths of a few hundred bytes is most of its time.
#include "x86/clmul256.h"
#include "x86/kernels.h"

namespace {

// The multipliers of reduce_whole (below), for 0 to 3 blocks after the
// lanes: lane i of four carried (3 - i + blocks) * 128 + 64 bits, into the
// reduction's 96-bit frame (fold.h).
struct whole_reduction_multipliers {
    alignas(64) std::uint64_t by_blocks[4][8];
};
constexpr whole_reduction_multipliers make_whole_reduction_multipliers()
{
    whole_reduction_multipliers table{};
    for (std::size_t blocks = 0; blocks < 4; ++blocks) {
        for (std::size_t lane = 0; lane < 4; ++lane) {
            const auto bits = static_cast<unsigned>((3 - lane + blocks) * 128 + 64);
            table.by_blocks[blocks][2 * lane] = x_pow_mod_p(bits + 31);
            table.by_blocks[blocks][2 * lane + 1] = x_pow_mod_p(bits - 33);
        }
    }
    return table;
}
constexpr whole_reduction_multipliers WHOLE_REDUCTION_MULTIPLIERS = make_whole_reduction_multipliers();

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

    // The 128-bit lane of that index, in the zeroing form for the same
    // reason.
    template <int index> static __m128i quarter(vector lanes)
    {
        return _mm512_maskz_extracti32x4_epi32(0xF, lanes, index);
    }

    // The register that the lanes and the 0 to 3 blocks at data leave
    // (fold.h): the four lanes multiplied at once, each by its own distance
    // into the reduction's 96-bit frame, their sums taken out side by side
    // and added with one three-way XOR, and the blocks, loaded from the
    // start, carried there meanwhile; then Barrett's step. Halving twice and
    // the reduction's first step would wait on three multiplies in turn.
    static std::uint32_t reduce_whole(vector lanes, const unsigned char* data, std::size_t size)
    {
        const std::size_t blocks = size / 16;
        const products halves = multiply(lanes, _mm512_load_si512(WHOLE_REDUCTION_MULTIPLIERS.by_blocks[blocks]));
        const vector carried = _mm512_xor_si512(halves.first, halves.second);
        __m128i tail = _mm_setzero_si128();
        if (blocks > 0) {
            tail = xmm_ops::fold(xmm_ops::load(data + 16 * (blocks - 1)), xmm_ops::broadcast(FOLD_BY_BITS<64>), tail);
        }
        if (blocks > 1) {
            tail = xmm_ops::fold(xmm_ops::load(data + 16 * (blocks - 2)), xmm_ops::broadcast(FOLD_BY_BITS<192>), tail);
        }
        if (blocks > 2) {
            tail = xmm_ops::fold(xmm_ops::load(data), xmm_ops::broadcast(FOLD_BY_BITS<320>), tail);
        }
        const __m128i later = _mm_ternarylogic_epi64(quarter<2>(carried), quarter<3>(carried), tail, 0x96);
        const __m128i s96 = _mm_ternarylogic_epi64(quarter<0>(carried), quarter<1>(carried), later, 0x96);
        return xmm_ops::reduce_96(s96);
    }
};

} // namespace

std::uint32_t crc32_vpclmulqdq_avx512(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<zmm_ops, 8>(reg, data, size);
}
