// Each instruction set's probe over the words that processors and their
// systems report, for processors that the machine running the tests need not
// be: which kernels each of them may run, fastest first, as the probe's
// record and the architecture's rows decide it together; and on x86 what the
// probe asks. The probes and the rows are pure and built for every target,
// so every run of the tests checks all of them.
#include "arm/cpu.h"
#include "arm/kernels.h"
#include "riscv/cpu.h"
#include "riscv/kernels.h"
#include "s390/cpu.h"
#include "s390/kernels.h"
#include "x86/cpu.h"
#include "x86/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ranked_rows.h"

namespace {

// The kernels that a processor may run, fastest first.
using kernel_names = std::vector<std::string>;

// A processor as CPUID and XGETBV describe it.
struct x86_processor {
    unsigned highest_leaf;
    cpuid_leaf leaf_1;
    cpuid_leaf leaf_7;
    std::uint64_t xcr0; // what XGETBV gives, where it is asked
};

// The instructions of the processor that a test case describes, which count
// the times that XGETBV is executed.
const x86_processor* asked_processor = nullptr;
int xgetbv_count = 0;

std::optional<cpuid_leaf> answer_cpuid(unsigned leaf)
{
    if (leaf > asked_processor->highest_leaf) {
        return std::nullopt;
    }
    if (leaf == 1) {
        return asked_processor->leaf_1;
    }
    return leaf == 7 ? asked_processor->leaf_7 : cpuid_leaf{};
}

std::uint64_t answer_xgetbv()
{
    ++xgetbv_count;
    return asked_processor->xcr0;
}

constexpr std::uint32_t EVERY_ECX_1 = CPUID_1_ECX_SSE3 | CPUID_1_ECX_PCLMULQDQ | CPUID_1_ECX_SSSE3 |
                                      CPUID_1_ECX_SSE4_1 | CPUID_1_ECX_OSXSAVE | CPUID_1_ECX_AVX;
constexpr std::uint32_t EVERY_EDX_1 = CPUID_1_EDX_SSE2;
constexpr std::uint32_t EVERY_EBX_7 = CPUID_7_EBX_AVX2 | CPUID_7_EBX_AVX512F | CPUID_7_EBX_AVX512VL;
constexpr std::uint32_t EVERY_ECX_7 = CPUID_7_ECX_VPCLMULQDQ;
// With the x87 state (bit 0), which every system saves.
constexpr std::uint64_t EVERY_XCR0 = 1 | XCR0_SSE | XCR0_AVX | XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM;

// A processor with every feature that the kernels ask for, but for those in
// the masks, and XCR0 as given.
constexpr x86_processor x86_lacking(std::uint32_t ecx_1, std::uint32_t edx_1, std::uint32_t ebx_7, std::uint32_t ecx_7,
                                    std::uint64_t xcr0 = EVERY_XCR0)
{
    return {0xD,
            {0, 0, EVERY_ECX_1 & ~ecx_1, EVERY_EDX_1 & ~edx_1},
            {0, EVERY_EBX_7 & ~ebx_7, EVERY_ECX_7 & ~ecx_7, 0},
            xcr0};
}

constexpr x86_processor X86_WITH_EVERYTHING = x86_lacking(0, 0, 0, 0);

const kernel_names NO_X86_KERNEL{};
const kernel_names SSE_KERNEL{"pclmulqdq"};
const kernel_names UP_TO_VEX_KERNEL{"pclmulqdq_avx", "pclmulqdq"};
const kernel_names UP_TO_AVX2_KERNEL{"vpclmulqdq_avx2", "pclmulqdq_avx", "pclmulqdq"};
const kernel_names EVERY_X86_KERNEL{"vpclmulqdq_avx512", "vpclmulqdq_avx2", "pclmulqdq_avx", "pclmulqdq"};

// Each case takes one thing away from a processor that has everything, or
// describes a processor as it is; a kernel may run only where every
// instruction it is compiled for is there and the system saves the
// registers that it uses.
TEST(Crc32Probe, X86KernelsOnlyWhereCpuidAndXcr0AllowThem)
{
    struct x86_case {
        const char* processor;
        x86_processor reports;
        kernel_names run;
    };
    const x86_case cases[] = {
        {"every feature, every register saved", X86_WITH_EVERYTHING, EVERY_X86_KERNEL},
        {"no CPUID leaf 1", {0, {}, {}, EVERY_XCR0}, NO_X86_KERNEL},
        {"no SSE2", x86_lacking(0, CPUID_1_EDX_SSE2, 0, 0), NO_X86_KERNEL},
        {"no SSE3", x86_lacking(CPUID_1_ECX_SSE3, 0, 0, 0), NO_X86_KERNEL},
        {"no SSSE3", x86_lacking(CPUID_1_ECX_SSSE3, 0, 0, 0), NO_X86_KERNEL},
        {"no SSE4.1", x86_lacking(CPUID_1_ECX_SSE4_1, 0, 0, 0), NO_X86_KERNEL},
        {"no PCLMULQDQ", x86_lacking(CPUID_1_ECX_PCLMULQDQ, 0, 0, 0), NO_X86_KERNEL},
        {"Pentium III given PCLMULQDQ and SSE4.1",
         {2, {0, 0, CPUID_1_ECX_PCLMULQDQ | CPUID_1_ECX_SSE4_1, 1U << 25 /* SSE */}, {}, 0},
         NO_X86_KERNEL},
        {"no OSXSAVE", x86_lacking(CPUID_1_ECX_OSXSAVE, 0, 0, 0), SSE_KERNEL},
        {"no AVX", x86_lacking(CPUID_1_ECX_AVX, 0, 0, 0), SSE_KERNEL},
        {"AVX, but XCR0 = 0x3: the YMM state unsaved", x86_lacking(0, 0, 0, 0, 0x3), SSE_KERNEL},
        {"AVX, but XCR0 = 0x5: the XMM state unsaved", x86_lacking(0, 0, 0, 0, 0x5), SSE_KERNEL},
        {"AVX-512F and VPCLMULQDQ, but XCR0 = 0x7: no AVX-512 state saved", x86_lacking(0, 0, 0, 0, 0x7),
         UP_TO_AVX2_KERNEL},
        {"AVX-512F and VPCLMULQDQ, but XCR0 = 0x67: ZMM16-31 unsaved", x86_lacking(0, 0, 0, 0, 0x67),
         UP_TO_AVX2_KERNEL},
        {"AVX-512F and VPCLMULQDQ, but XCR0 = 0xC7: the mask registers unsaved", x86_lacking(0, 0, 0, 0, 0xC7),
         UP_TO_AVX2_KERNEL},
        {"AVX-512F and VPCLMULQDQ, but XCR0 = 0xA7: the upper halves of ZMM0-15 unsaved", x86_lacking(0, 0, 0, 0, 0xA7),
         UP_TO_AVX2_KERNEL},
        {"AVX-512 state saved, but XCR0 = 0xE3: the YMM state unsaved", x86_lacking(0, 0, 0, 0, 0xE3), SSE_KERNEL},
        {"no leaf 7, whose words would say everything",
         {6, X86_WITH_EVERYTHING.leaf_1, X86_WITH_EVERYTHING.leaf_7, EVERY_XCR0},
         UP_TO_VEX_KERNEL},
        {"AVX-512F without VPCLMULQDQ (Skylake-SP)", x86_lacking(0, 0, 0, CPUID_7_ECX_VPCLMULQDQ), UP_TO_VEX_KERNEL},
        {"AVX2 without VPCLMULQDQ (Haswell)", x86_lacking(0, 0, CPUID_7_EBX_AVX512F, CPUID_7_ECX_VPCLMULQDQ, 0x7),
         UP_TO_VEX_KERNEL},
        {"VPCLMULQDQ and AVX2 without AVX-512F (Alder Lake)", x86_lacking(0, 0, CPUID_7_EBX_AVX512F, 0, 0x7),
         UP_TO_AVX2_KERNEL},
        {"the AVX-512 state saved, without AVX-512F", x86_lacking(0, 0, CPUID_7_EBX_AVX512F, 0), UP_TO_AVX2_KERNEL},
        // The AVX-512 kernel is compiled for AVX-512F, which lets the
        // compiler use AVX2 as well.
        {"VPCLMULQDQ and AVX-512F without AVX2", x86_lacking(0, 0, CPUID_7_EBX_AVX2, 0), UP_TO_VEX_KERNEL},
        // Its last lanes take the AVX-512 forms of the 128- and 256-bit
        // operations.
        {"VPCLMULQDQ and AVX-512F without AVX-512VL", x86_lacking(0, 0, CPUID_7_EBX_AVX512VL, 0), UP_TO_AVX2_KERNEL},
        {"PCLMULQDQ without AVX or XSAVE (Westmere)",
         x86_lacking(CPUID_1_ECX_AVX | CPUID_1_ECX_OSXSAVE, 0, ~0U, ~0U, 0), SSE_KERNEL},
    };
    for (const x86_case& c : cases) {
        asked_processor = &c.reports;
        xgetbv_count = 0;
        const x86_report report = ask_x86({answer_cpuid, answer_xgetbv});
        EXPECT_EQ(kernels_run(x86_kernel_rows(), x86_features_from(report)), c.run) << c.processor;
        // XGETBV is an invalid instruction unless CPUID reports OSXSAVE.
        const bool may_ask_xcr0 = c.reports.highest_leaf >= 1 && (c.reports.leaf_1.ecx & CPUID_1_ECX_OSXSAVE) != 0;
        EXPECT_EQ(xgetbv_count, may_ask_xcr0 ? 1 : 0) << c.processor;
        EXPECT_EQ(report.xcr0, may_ask_xcr0 ? std::optional<std::uint64_t>(c.reports.xcr0) : std::nullopt)
            << c.processor;
    }
}

// The record itself, whichever rows read it: an instruction on the wider
// registers is offered only where the system saves those registers, the
// AVX-512 ones (AVX-512VL's 128- and 256-bit forms too, which reach ZMM16-31
// and the mask registers) only with the whole AVX-512 state.
TEST(Crc32Probe, X86RecordOffersWideInstructionsOnlyWithTheirRegistersSaved)
{
    constexpr crc32_features WIDE = X86_FEATURE_AVX | X86_FEATURE_AVX2 | X86_FEATURE_VPCLMULQDQ;
    constexpr crc32_features AVX512 = X86_FEATURE_AVX512F | X86_FEATURE_AVX512VL;
    struct xcr0_case {
        std::uint64_t xcr0;
        crc32_features offered;
    };
    const xcr0_case cases[] = {
        {EVERY_XCR0, WIDE | AVX512}, {0x7, WIDE}, {0x67, WIDE}, {0xE3, 0}, {0x3, 0},
    };
    for (const xcr0_case& c : cases) {
        const x86_processor processor = x86_lacking(0, 0, 0, 0, c.xcr0);
        x86_report report;
        report.leaf_1 = processor.leaf_1;
        report.leaf_7 = processor.leaf_7;
        report.xcr0 = c.xcr0;
        EXPECT_EQ(x86_features_from(report) & (WIDE | AVX512), c.offered) << "XCR0 " << c.xcr0;
    }
}

TEST(Crc32Probe, Arm64KernelsOnlyWhereHwcapAllowsThem)
{
    struct arm64_case {
        std::uint64_t hwcap;
        kernel_names run;
    };
    constexpr std::uint64_t BOTH = ARM64_HWCAP_CRC32 | ARM64_HWCAP_PMULL;
    // Bit 17 as Linux's asm/hwcap.h numbers it.
    constexpr std::uint64_t SHA3 = std::uint64_t{1} << 17;
    const arm64_case cases[] = {
        {0, {}},
        {ARM64_HWCAP_CRC32, {"arm_crc32"}},
        // The PMULL kernel finishes with the CRC-32 instructions.
        {ARM64_HWCAP_PMULL, {}},
        // Without SHA3 the CRC-32 instructions are the faster.
        {BOTH, {"arm_crc32", "pmull"}},
        {BOTH | SHA3, {"pmull", "arm_crc32"}},
        {ARM64_HWCAP_CRC32 | SHA3, {"arm_crc32"}},
        {~(BOTH | SHA3), {}},
        {~BOTH, {}},
        {~std::uint64_t{0}, {"pmull", "arm_crc32"}},
    };
    for (const arm64_case& c : cases) {
        EXPECT_EQ(kernels_run(arm64_kernel_rows(), arm64_features_from(c.hwcap)), c.run)
            << "HWCAP " << std::hex << c.hwcap;
    }
}

// In 32-bit state the CRC-32 instructions are in HWCAP2; HWCAP's bits say
// nothing of them (ARM64's HWCAP_CRC32, bit 7, is HWCAP_THUMBEE there).
TEST(Crc32Probe, Arm32KernelOnlyWhereHwcap2AllowsIt)
{
    struct arm32_case {
        std::uint64_t hwcap2;
        kernel_names run;
    };
    // Those of qemu's "max": AES, PMULL, SHA1, SHA2 and CRC32.
    constexpr std::uint64_t QEMU_MAX_HWCAP2 = 0x1F;
    constexpr std::uint64_t HWCAP2_PMULL = 1U << 1;
    const arm32_case cases[] = {
        {0, {}},
        {ARM32_HWCAP2_CRC32, {"arm_crc32"}},
        {QEMU_MAX_HWCAP2, {"arm_crc32"}},
        {HWCAP2_PMULL, {}},
        {~ARM32_HWCAP2_CRC32, {}},
    };
    for (const arm32_case& c : cases) {
        EXPECT_EQ(kernels_run(arm32_kernel_rows(), arm32_features_from(c.hwcap2)), c.run)
            << "HWCAP2 " << std::hex << c.hwcap2;
    }
}

// The key and the bits as Linux numbers them in asm/hwprobe.h (their
// meanings in Documentation/arch/riscv/hwprobe.rst), written here apart
// from the probe's own constants, which a system's headers check wherever
// they have them.
TEST(Crc32Probe, RiscvKernelOnlyWhereAnAnsweredHwprobeReportsZbc)
{
    struct riscv_case {
        const char* system;
        riscv_hwprobe_answer answer;
        kernel_names run;
    };
    constexpr std::int64_t IMA_EXT_0 = 4;
    constexpr std::uint64_t ZBC = std::uint64_t{1} << 7;
    // Zba, Zbb and Zbs, the other bit-manipulation extensions (bits 3 to 5),
    // and Zicboz (bit 6), Zbc's neighbour.
    constexpr std::uint64_t ZBA_ZBB_ZBS = 0x38;
    constexpr std::uint64_t ZICBOZ = std::uint64_t{1} << 6;
    const riscv_case cases[] = {
        {"Zbc", {true, IMA_EXT_0, ZBC}, {"zbc"}},
        {"every extension", {true, IMA_EXT_0, ~std::uint64_t{0}}, {"zbc"}},
        {"every extension but Zbc", {true, IMA_EXT_0, ~ZBC}, {}},
        {"Zba, Zbb and Zbs without Zbc", {true, IMA_EXT_0, ZBA_ZBB_ZBS}, {}},
        {"Zicboz without Zbc", {true, IMA_EXT_0, ZICBOZ}, {}},
        {"nothing", {true, IMA_EXT_0, 0}, {}},
        {"a kernel that does not know the key", {true, -1, ZBC}, {}},
        {"no riscv_hwprobe (ENOSYS), the value unwritten", {false, IMA_EXT_0, ZBC}, {}},
    };
    for (const riscv_case& c : cases) {
        EXPECT_EQ(kernels_run(riscv_kernel_rows(), riscv_features_from(c.answer)), c.run) << c.system;
    }
}

TEST(Crc32Probe, S390KernelOnlyWhereHwcapReportsTheVectorFacility)
{
    struct s390_case {
        std::uint64_t hwcap;
        kernel_names run;
    };
    // The vector enhancements of z14 (VXRS_EXT) and the decimal
    // instructions (VXRS_BCD) are not needed.
    constexpr std::uint64_t VXRS_BCD = 1U << 12;
    constexpr std::uint64_t VXRS_EXT = 1U << 13;
    const s390_case cases[] = {
        {0, {}},
        {S390_HWCAP_VXRS, {"vgfm"}},
        {S390_HWCAP_VXRS | VXRS_BCD | VXRS_EXT, {"vgfm"}},
        {~S390_HWCAP_VXRS, {}},
    };
    for (const s390_case& c : cases) {
        EXPECT_EQ(kernels_run(s390_kernel_rows(), s390_features_from(c.hwcap)), c.run)
            << "HWCAP " << std::hex << c.hwcap;
    }
}

} // namespace
