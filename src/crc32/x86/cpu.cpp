#include "x86/cpu.h"

#include <cpuid.h>

#include <cstdint>

namespace {

// XCR0: which register sets the operating system saves. Only valid to read
// once CPUID reports OSXSAVE.
std::uint64_t read_xcr0()
{
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
}

constexpr std::uint64_t XCR0_SSE = 1u << 1;
constexpr std::uint64_t XCR0_AVX = 1u << 2;
constexpr std::uint64_t XCR0_AVX512 = (1u << 5) | (1u << 6) | (1u << 7); // mask registers, upper ZMM0-15, ZMM16-31

} // namespace

x86_features probe_x86_features()
{
    x86_features found;
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return found;
    }
    // The 128-bit registers are saved by every x86-64 system.
    found.sse41_pclmulqdq = (ecx & bit_PCLMUL) != 0 && (ecx & bit_SSE4_1) != 0;
    if (!found.sse41_pclmulqdq || (ecx & bit_OSXSAVE) == 0) {
        return found;
    }
    std::uint64_t saved = read_xcr0();
    bool ymm_saved = (saved & (XCR0_SSE | XCR0_AVX)) == (XCR0_SSE | XCR0_AVX);
    bool zmm_saved = ymm_saved && (saved & XCR0_AVX512) == XCR0_AVX512;
    found.avx_pclmulqdq = ymm_saved && (ecx & bit_AVX) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_VPCLMULQDQ) == 0) {
        return found;
    }
    // Their last lanes take the VEX encoding of the 128-bit operations.
    found.avx2_vpclmulqdq = found.avx_pclmulqdq && (ebx & bit_AVX2) != 0;
    found.avx512_vpclmulqdq = found.avx_pclmulqdq && zmm_saved && (ebx & bit_AVX512F) != 0;
    return found;
}
