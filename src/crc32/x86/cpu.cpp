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

x86_features x86_features_from(const x86_report& report)
{
    x86_features can;
    if (!report.leaf_1) {
        return can;
    }
    const cpuid_leaf& leaf_1 = *report.leaf_1;
    // Every kernel is compiled for PCLMULQDQ and SSE4.1 at least, which lets
    // the compiler use SSE2 to SSE4.1 as well: x86-64 always has SSE2,
    // 32-bit x86 may lack even that. Linux enables and saves the 128-bit
    // registers on every processor that has them, so CPUID's word is enough
    // for them.
    can.pclmulqdq =
        has_all(leaf_1.edx, CPUID_1_EDX_SSE2) &&
        has_all(leaf_1.ecx, CPUID_1_ECX_SSE3 | CPUID_1_ECX_SSSE3 | CPUID_1_ECX_SSE4_1 | CPUID_1_ECX_PCLMULQDQ);
    if (!can.pclmulqdq || !report.xcr0) {
        return can;
    }
    // The wider kernels take the VEX encoding of the 128-bit operations for
    // their last lanes, so each needs what the AVX kernel needs.
    const bool ymm_saved = has_all(*report.xcr0, XCR0_SSE | XCR0_AVX);
    const bool zmm_saved = ymm_saved && has_all(*report.xcr0, XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM);
    can.pclmulqdq_avx = ymm_saved && has_all(leaf_1.ecx, CPUID_1_ECX_AVX);
    if (!report.leaf_7 || !has_all(report.leaf_7->ecx, CPUID_7_ECX_VPCLMULQDQ)) {
        return can;
    }
    can.vpclmulqdq_avx2 = can.pclmulqdq_avx && has_all(report.leaf_7->ebx, CPUID_7_EBX_AVX2);
    can.vpclmulqdq_avx512 = can.pclmulqdq_avx && zmm_saved && has_all(report.leaf_7->ebx, CPUID_7_EBX_AVX512F);
    return can;
}
