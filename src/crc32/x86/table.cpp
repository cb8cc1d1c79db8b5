// The x86 kernels that this build holds, and the instructions that the
// probe asks the processor through.
#include <cpuid.h>

#include "dispatch.h"
#include "x86/cpu.h"
#include "x86/kernels.h"

namespace {

static_assert(CPUID_1_ECX_SSE3 == bit_SSE3 && CPUID_1_ECX_PCLMULQDQ == bit_PCLMUL && CPUID_1_ECX_SSSE3 == bit_SSSE3 &&
              CPUID_1_ECX_SSE4_1 == bit_SSE4_1 && CPUID_1_ECX_OSXSAVE == bit_OSXSAVE && CPUID_1_ECX_AVX == bit_AVX &&
              CPUID_1_EDX_SSE2 == bit_SSE2);
static_assert(CPUID_7_EBX_AVX2 == bit_AVX2 && CPUID_7_EBX_AVX512F == bit_AVX512F && CPUID_7_EBX_AVX512VL == bit_AVX512VL &&
              CPUID_7_ECX_VPCLMULQDQ == bit_VPCLMULQDQ);

std::optional<cpuid_leaf> execute_cpuid(unsigned leaf)
{
    cpuid_leaf words;
    // Asks first for the highest leaf, and on 32-bit x86 whether CPUID
    // exists at all.
    if (__get_cpuid_count(leaf, 0, &words.eax, &words.ebx, &words.ecx, &words.edx) == 0) {
        return std::nullopt;
    }
    return words;
}

// Volatile, so that the compiler keeps it where the probe asks for it,
// behind the test of OSXSAVE, rather than move it to where it may fault.
std::uint64_t execute_xgetbv()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

} // namespace

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    x86_kernels built;
#if defined(TALLIX_BUILDS_VPCLMULQDQ_AVX512)
    built.vpclmulqdq_avx512 = crc32_vpclmulqdq_avx512;
#endif
#if defined(TALLIX_BUILDS_VPCLMULQDQ_AVX2)
    built.vpclmulqdq_avx2 = crc32_vpclmulqdq_avx2;
#endif
#if defined(TALLIX_BUILDS_PCLMULQDQ_AVX)
    built.pclmulqdq_avx = crc32_pclmulqdq_avx;
#endif
#if defined(TALLIX_BUILDS_PCLMULQDQ)
    built.pclmulqdq = crc32_pclmulqdq;
#endif
    return x86_kernel_rows(built, x86_features_from(ask_x86({execute_cpuid, execute_xgetbv})));
}
