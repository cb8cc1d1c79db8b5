// The x86 probe on the processor that runs the program: the instructions
// that it asks through, executed, and this build's rows.
#include <cpuid.h>

#include "dispatch.h"
#include "x86/cpu.h"
#include "x86/kernels.h"

namespace {

static_assert(CPUID_1_ECX_SSE3 == bit_SSE3 && CPUID_1_ECX_PCLMULQDQ == bit_PCLMUL && CPUID_1_ECX_SSSE3 == bit_SSSE3 &&
              CPUID_1_ECX_SSE4_1 == bit_SSE4_1 && CPUID_1_ECX_OSXSAVE == bit_OSXSAVE && CPUID_1_ECX_AVX == bit_AVX &&
              CPUID_1_EDX_SSE2 == bit_SSE2);
static_assert(CPUID_7_EBX_AVX2 == bit_AVX2 && CPUID_7_EBX_AVX512F == bit_AVX512F &&
              CPUID_7_EBX_AVX512VL == bit_AVX512VL && CPUID_7_ECX_VPCLMULQDQ == bit_VPCLMULQDQ);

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

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return x86_kernel_rows();
}

crc32_features crc32_native_features()
{
    return x86_features_from(ask_x86({execute_cpuid, execute_xgetbv}));
}
