// CRC-32 by carry-less multiplication on 128-bit vectors, for processors
// with AVX-512 but without VPCLMULQDQ (Skylake-SP and its kin). The same
// folding as the AVX kernel, in a unit of its own because it is compiled for
// AVX-512VL: the EVEX encoding has a three-way XOR (VPTERNLOGQ), which adds
// a lane's two products and the next data in one instruction rather than
// two, and so leaves more of the vector units to the multiplies.
#include "kernels.h"
#include "x86/clmul.h"

namespace {

struct xmm_ternary_ops : xmm_ops {
    using lane_ops = xmm_ternary_ops;
    static vector fold(vector lanes, vector multipliers, vector next)
    {
        vector first = _mm_clmulepi64_si128(lanes, multipliers, 0x00);
        vector second = _mm_clmulepi64_si128(lanes, multipliers, 0x11);
        return _mm_ternarylogic_epi64(first, second, next, 0x96); // first ^ second ^ next
    }
};

} // namespace

std::uint32_t crc32_pclmulqdq_avx512vl(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<xmm_ternary_ops, 8>(reg, data, size);
}
