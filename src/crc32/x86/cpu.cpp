#include "x86/cpu.h"

x86_report ask_x86(const x86_instructions& cpu)
{
    x86_report report;
    report.leaf_1 = cpu.cpuid(1);
    if (!report.leaf_1) {
        return report;
    }
    report.leaf_7 = cpu.cpuid(7);
    if ((report.leaf_1->ecx & CPUID_1_ECX_OSXSAVE) != 0) {
        report.xcr0 = cpu.xgetbv();
    }
    return report;
}

namespace {

bool has_all(std::uint64_t word, std::uint64_t bits)
{
    return (word & bits) == bits;
}

} // namespace

crc32_features x86_features_from(const x86_report& report)
{
    // A leaf that CPUID lacks reports no feature, and a system whose XCR0
    // cannot be read saves no more than the 128-bit registers.
    const cpuid_leaf leaf_1 = report.leaf_1.value_or(cpuid_leaf{});
    const cpuid_leaf leaf_7 = report.leaf_7.value_or(cpuid_leaf{});
    const std::uint64_t xcr0 = report.xcr0.value_or(0);
    // Linux enables and saves the 128-bit registers on every processor that
    // has them, so CPUID's word is enough for them.
    const bool ymm_saved = has_all(xcr0, XCR0_SSE | XCR0_AVX);
    const bool zmm_saved = ymm_saved && has_all(xcr0, XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM);
    const struct {
        bool present;
        crc32_features feature;
    } features[] = {
        {has_all(leaf_1.edx, CPUID_1_EDX_SSE2), X86_FEATURE_SSE2},
        {has_all(leaf_1.ecx, CPUID_1_ECX_SSE3), X86_FEATURE_SSE3},
        {has_all(leaf_1.ecx, CPUID_1_ECX_SSSE3), X86_FEATURE_SSSE3},
        {has_all(leaf_1.ecx, CPUID_1_ECX_SSE4_1), X86_FEATURE_SSE4_1},
        {has_all(leaf_1.ecx, CPUID_1_ECX_PCLMULQDQ), X86_FEATURE_PCLMULQDQ},
        {ymm_saved && has_all(leaf_1.ecx, CPUID_1_ECX_AVX), X86_FEATURE_AVX},
        {ymm_saved && has_all(leaf_7.ebx, CPUID_7_EBX_AVX2), X86_FEATURE_AVX2},
        {ymm_saved && has_all(leaf_7.ecx, CPUID_7_ECX_VPCLMULQDQ), X86_FEATURE_VPCLMULQDQ},
        {zmm_saved && has_all(leaf_7.ebx, CPUID_7_EBX_AVX512F), X86_FEATURE_AVX512F},
        {zmm_saved && has_all(leaf_7.ebx, CPUID_7_EBX_AVX512VL), X86_FEATURE_AVX512VL},
    };
    crc32_features offered = 0;
    for (const auto& feature : features) {
        offered |= feature.present ? feature.feature : 0;
    }
    return offered;
}
