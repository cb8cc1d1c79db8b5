#include "x86/cpu.h"

#include "dispatch.h"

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
    // A leaf that CPUID lacks reports no feature, and a system whose XCR0
    // cannot be read saves no more than the 128-bit registers.
    const cpuid_leaf leaf_1 = report.leaf_1.value_or(cpuid_leaf{});
    const cpuid_leaf leaf_7 = report.leaf_7.value_or(cpuid_leaf{});
    const std::uint64_t xcr0 = report.xcr0.value_or(0);
    x86_features can;
    // Every kernel is compiled for PCLMULQDQ and SSE4.1 at least, which lets
    // the compiler use SSE2 to SSE4.1 as well: x86-64 always has SSE2,
    // 32-bit x86 may lack even that. Linux enables and saves the 128-bit
    // registers on every processor that has them, so CPUID's word is enough
    // for them.
    can.pclmulqdq =
        has_all(leaf_1.edx, CPUID_1_EDX_SSE2) &&
        has_all(leaf_1.ecx, CPUID_1_ECX_SSE3 | CPUID_1_ECX_SSSE3 | CPUID_1_ECX_SSE4_1 | CPUID_1_ECX_PCLMULQDQ);
    // The wider kernels take the VEX encoding of the 128-bit operations for
    // their last lanes, so each needs what the AVX kernel needs.
    const bool ymm_saved = has_all(xcr0, XCR0_SSE | XCR0_AVX);
    const bool zmm_saved = ymm_saved && has_all(xcr0, XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM);
    can.pclmulqdq_avx = can.pclmulqdq && ymm_saved && has_all(leaf_1.ecx, CPUID_1_ECX_AVX);
    const bool vpclmulqdq = can.pclmulqdq_avx && has_all(leaf_7.ecx, CPUID_7_ECX_VPCLMULQDQ);
    can.vpclmulqdq_avx2 = vpclmulqdq && has_all(leaf_7.ebx, CPUID_7_EBX_AVX2);
    // AVX-512F, which the 512-bit kernel is compiled for, lets the compiler
    // use AVX2 as well; AVX-512VL, the AVX-512 forms of the 128- and 256-bit
    // operations of its last lanes.
    can.vpclmulqdq_avx512 = vpclmulqdq && zmm_saved &&
                            has_all(leaf_7.ebx, CPUID_7_EBX_AVX2 | CPUID_7_EBX_AVX512F | CPUID_7_EBX_AVX512VL);
    return can;
}

std::vector<crc32_kernel_info> x86_kernel_rows(const x86_kernels& built, const x86_features& can)
{
    // The widest vectors first: each step up halves the multiplies that the
    // same bytes take.
    return crc32_built_rows({
        {"vpclmulqdq_avx512", built.vpclmulqdq_avx512, can.vpclmulqdq_avx512},
        {"vpclmulqdq_avx2", built.vpclmulqdq_avx2, can.vpclmulqdq_avx2},
        {"pclmulqdq_avx", built.pclmulqdq_avx, can.pclmulqdq_avx},
        {"pclmulqdq", built.pclmulqdq, can.pclmulqdq},
    });
}
