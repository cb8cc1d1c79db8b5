// x86, 64- and 32-bit: CPUID and XGETBV, read here with the bit numbers
// written out anew.
#include <cpuid.h>

#include <cstdint>

#include "runs_here.h"

namespace {

struct cpuid_feature {
    unsigned leaf;
    int word; // 1 for EBX, 2 for ECX, 3 for EDX
    unsigned bit;
};
constexpr cpuid_feature SSE2{1, 3, 26};
constexpr cpuid_feature SSE3{1, 2, 0};
constexpr cpuid_feature SSSE3{1, 2, 9};
constexpr cpuid_feature PCLMULQDQ{1, 2, 1};
constexpr cpuid_feature SSE4_1{1, 2, 19};
constexpr cpuid_feature OSXSAVE{1, 2, 27};
constexpr cpuid_feature AVX{1, 2, 28};
constexpr cpuid_feature AVX2{7, 1, 5};
constexpr cpuid_feature AVX512F{7, 1, 16};
constexpr cpuid_feature VPCLMULQDQ{7, 2, 10};

bool has(cpuid_feature feature)
{
    unsigned words[4] = {};
    if (__get_cpuid_count(feature.leaf, 0, &words[0], &words[1], &words[2], &words[3]) == 0) {
        return false;
    }
    return ((words[feature.word] >> feature.bit) & 1) != 0;
}

// The register sets that the system saves: bit 1 the XMM, bit 2 the YMM,
// bits 5 to 7 the mask and ZMM registers.
bool saves(std::uint64_t registers)
{
    if (!has(OSXSAVE)) {
        return false;
    }
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return ((std::uint64_t{high} << 32 | low) & registers) == registers;
}

} // namespace

std::optional<bool> runs_here(const std::string& kernel)
{
    // Every kernel is compiled for SSE4.1 at least, so it may use everything
    // up to SSE4.1, and 32-bit x86 may lack even SSE2.
    bool sse = has(PCLMULQDQ) && has(SSE2) && has(SSE3) && has(SSSE3) && has(SSE4_1);
    bool avx = sse && has(AVX) && saves(0x6);
    if (kernel == "vpclmulqdq_avx512") {
        return avx && has(VPCLMULQDQ) && has(AVX512F) && saves(0xE6);
    }
    if (kernel == "vpclmulqdq_avx2") {
        return avx && has(VPCLMULQDQ) && has(AVX2);
    }
    if (kernel == "pclmulqdq_avx") {
        return avx;
    }
    if (kernel == "pclmulqdq") {
        return sse;
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}
