// The ranking of the rows, and each architecture's rows over the probe's
// record, for processors that the machine running the tests need not be:
// which kernel a processor gets from the words it reports. Built for every
// target, as the probes and the rows are.
#include "arm/cpu.h"
#include "arm/kernels.h"
#include "x86/cpu.h"
#include "x86/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ranked_rows.h"

namespace {

std::uint32_t kernel_a(std::uint32_t reg, const unsigned char* /*data*/, std::size_t /*size*/)
{
    return reg + 1;
}

std::uint32_t kernel_b(std::uint32_t reg, const unsigned char* /*data*/, std::size_t /*size*/)
{
    return reg + 2;
}

// Rows of made-up features: every kernel this build holds keeps its row, in
// the order of the list, with its own function, and is supported where
// every feature that it needs is there; one whose faster_only_with features
// are missing comes after the others; one that the build lacks has no row.
TEST(Crc32Rows, RankedInTheirOrderSupportedWhereEveryNeededFeatureIsThere)
{
    constexpr crc32_features ONE = 1U << 0;
    constexpr crc32_features TWO = 1U << 1;
    constexpr crc32_features THREE = 1U << 2;
    constexpr crc32_kernel_row ROWS[] = {
        {"needs one and two", kernel_a, ONE | TWO},
        {"needs two, faster with three", kernel_b, TWO, THREE},
        {"not built", nullptr, 0},
        {"needs nothing", kernel_a, 0},
    };
    struct rank_case {
        crc32_features features;
        std::vector<std::string> order;
        std::vector<std::string> supported;
    };
    const rank_case cases[] = {
        {0, {"needs one and two", "needs nothing", "needs two, faster with three"}, {"needs nothing"}},
        {ONE, {"needs one and two", "needs nothing", "needs two, faster with three"}, {"needs nothing"}},
        {TWO,
         {"needs one and two", "needs nothing", "needs two, faster with three"},
         {"needs nothing", "needs two, faster with three"}},
        {TWO | THREE,
         {"needs one and two", "needs two, faster with three", "needs nothing"},
         {"needs two, faster with three", "needs nothing"}},
        {ONE | TWO | THREE,
         {"needs one and two", "needs two, faster with three", "needs nothing"},
         {"needs one and two", "needs two, faster with three", "needs nothing"}},
        {~crc32_features{0},
         {"needs one and two", "needs two, faster with three", "needs nothing"},
         {"needs one and two", "needs two, faster with three", "needs nothing"}},
    };
    for (const rank_case& c : cases) {
        std::vector<std::string> order;
        std::vector<std::string> supported;
        for (const crc32_kernel_info& kernel : crc32_ranked(ROWS, c.features)) {
            order.emplace_back(kernel.name);
            if (kernel.supported) {
                supported.emplace_back(kernel.name);
            }
            EXPECT_EQ(kernel.function, order.back() == "needs two, faster with three" ? kernel_b : kernel_a)
                << kernel.name;
        }
        EXPECT_EQ(order, c.order) << "features " << c.features;
        EXPECT_EQ(supported, c.supported) << "features " << c.features;
    }
}

// x86 processors as CPUID and XGETBV describe them, each with the kernel
// that it must get: the widest that it runs. The words are those of an Ice
// Lake server, and the same less one feature at a time, down to a
// processor that runs none of the kernels.
TEST(Crc32Rows, X86ProcessorsGetTheirWidestKernel)
{
    struct x86_case {
        const char* processor;
        std::uint32_t ecx_1, ebx_7, ecx_7;
        std::uint64_t xcr0;
        const char* kernel;
    };
    constexpr std::uint32_t ICE_LAKE_ECX_1 = 0xfffa3203;
    constexpr std::uint32_t ICE_LAKE_EDX_1 = 0x1f8bfbff;
    constexpr std::uint32_t ICE_LAKE_EBX_7 = 0xf1bf27eb;
    constexpr std::uint32_t ICE_LAKE_ECX_7 = 0x00415f5e;
    constexpr std::uint64_t ICE_LAKE_XCR0 = 0x2e7;
    const x86_case cases[] = {
        {"Ice Lake server", ICE_LAKE_ECX_1, ICE_LAKE_EBX_7, ICE_LAKE_ECX_7, ICE_LAKE_XCR0, "vpclmulqdq_avx512"},
        {"every bit set, every register saved", ~0U, ~0U, ~0U, ~std::uint64_t{0}, "vpclmulqdq_avx512"},
        {"the AVX-512 state unsaved", ICE_LAKE_ECX_1, ICE_LAKE_EBX_7, ICE_LAKE_ECX_7, 0x7, "vpclmulqdq_avx2"},
        {"without AVX-512F", ICE_LAKE_ECX_1, ICE_LAKE_EBX_7 & ~CPUID_7_EBX_AVX512F, ICE_LAKE_ECX_7, ICE_LAKE_XCR0,
         "vpclmulqdq_avx2"},
        {"without VPCLMULQDQ", ICE_LAKE_ECX_1, ICE_LAKE_EBX_7, ICE_LAKE_ECX_7 & ~CPUID_7_ECX_VPCLMULQDQ, ICE_LAKE_XCR0,
         "pclmulqdq_avx"},
        {"without AVX", ICE_LAKE_ECX_1 & ~CPUID_1_ECX_AVX, ICE_LAKE_EBX_7, ICE_LAKE_ECX_7, ICE_LAKE_XCR0, "pclmulqdq"},
        {"without PCLMULQDQ", ICE_LAKE_ECX_1 & ~CPUID_1_ECX_PCLMULQDQ, ICE_LAKE_EBX_7, ICE_LAKE_ECX_7, ICE_LAKE_XCR0,
         "slice16"},
    };
    for (const x86_case& c : cases) {
        x86_report report;
        report.leaf_1 = cpuid_leaf{0, 0, c.ecx_1, ICE_LAKE_EDX_1};
        report.leaf_7 = cpuid_leaf{0, c.ebx_7, c.ecx_7, 0};
        report.xcr0 = c.xcr0;
        EXPECT_EQ(kernel_chosen(x86_kernel_rows(), x86_features_from(report)), c.kernel) << c.processor;
    }
}

// ARM64 cores by the AT_HWCAP that Linux reports for them, with the bits
// that asm/hwcap.h numbers: PMULL 4, CRC32 7, SHA3 17.
TEST(Crc32Rows, Arm64CoresGetTheKernelOfTheirCapabilities)
{
    struct arm64_case {
        const char* core;
        std::uint64_t hwcap;
        const char* kernel;
    };
    constexpr std::uint64_t SHA3 = std::uint64_t{1} << 17;
    // Neoverse N1 (Graviton2): FP to ASIMDRDM, LRCPC, DCPOP, ASIMDDP and
    // SSBS; the cryptographic extension without SHA3.
    constexpr std::uint64_t NEOVERSE_N1 = 0x10119fff;
    const arm64_case cases[] = {
        // Cortex-A72 without the cryptographic extension (Raspberry Pi 4):
        // FP, ASIMD, EVTSTRM, CRC32 and CPUID, no PMULL.
        {"Cortex-A72 without PMULL", 0x887, "arm_crc32"},
        {"Cortex-A72 with PMULL", 0x8ff, "arm_crc32"},
        {"Neoverse N1", NEOVERSE_N1, "arm_crc32"},
        {"a core with SHA3 (Neoverse N2, V1, V2)", NEOVERSE_N1 | SHA3, "pmull"},
        {"SHA3 without PMULL", 0x887 | SHA3, "arm_crc32"},
        {"PMULL without CRC32", 0x10, "slice16"},
        {"neither", 0x3, "slice16"},
    };
    for (const arm64_case& c : cases) {
        EXPECT_EQ(kernel_chosen(arm64_kernel_rows(), arm64_features_from(c.hwcap)), c.kernel) << c.core;
    }
}

} // namespace
