// The x86 kernels as the dispatcher ranks them: the widest vectors first,
// since each step up halves the multiplies that the same bytes take.
#include "x86/cpu.h"
#include "x86/kernels.h"

namespace {

// Every kernel is compiled for PCLMULQDQ and SSE4.1 at least, which lets the
// compiler use SSE2 to SSSE3 as well: x86-64 always has SSE2, 32-bit x86 may
// lack even that.
constexpr crc32_features WITH_SSE4_1 =
    X86_FEATURE_SSE2 | X86_FEATURE_SSE3 | X86_FEATURE_SSSE3 | X86_FEATURE_SSE4_1 | X86_FEATURE_PCLMULQDQ;
// The wider kernels take the VEX encoding of the 128-bit operations for
// their last lanes, so each needs what the AVX kernel needs; AVX-512F, which
// the 512-bit kernel is compiled for, lets the compiler use AVX2 as well, and
// AVX-512VL gives its last lanes the AVX-512 forms of the 128- and 256-bit
// operations.
constexpr crc32_features WITH_AVX = WITH_SSE4_1 | X86_FEATURE_AVX;
constexpr crc32_features WITH_AVX2 = WITH_AVX | X86_FEATURE_AVX2 | X86_FEATURE_VPCLMULQDQ;
constexpr crc32_features WITH_AVX512 = WITH_AVX2 | X86_FEATURE_AVX512F | X86_FEATURE_AVX512VL;

} // namespace

std::span<const crc32_kernel_row> x86_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"vpclmulqdq_avx512", TALLIX_IF_BUILT(VPCLMULQDQ_AVX512, crc32_vpclmulqdq_avx512), WITH_AVX512},
        {"vpclmulqdq_avx2", TALLIX_IF_BUILT(VPCLMULQDQ_AVX2, crc32_vpclmulqdq_avx2), WITH_AVX2},
        {"pclmulqdq_avx", TALLIX_IF_BUILT(PCLMULQDQ_AVX, crc32_pclmulqdq_avx), WITH_AVX},
        {"pclmulqdq", TALLIX_IF_BUILT(PCLMULQDQ, crc32_pclmulqdq), WITH_SSE4_1},
    };
    return rows;
}
