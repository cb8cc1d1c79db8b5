// Each architecture's rows of the kernel table as a function of the probe's
// record, for processors that the machine running the tests need not be:
// which row each feature marks supported, which kernel a processor gets
// from the words it reports, and that a kernel the build left out has no
// row. Built for every target, as the probes are, with stand-ins for the
// kernels, which exist only on their own architecture.
#include "arm/cpu.h"
#include "riscv/cpu.h"
#include "s390/cpu.h"
#include "x86/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// A stand-in kernel of its own address for each kernel of an architecture.
template <int number> std::uint32_t stand_in(std::uint32_t reg, const unsigned char* /*data*/, std::size_t /*size*/)
{
    return reg + number;
}

// One kernel of an architecture: its name, the field of the probe's record
// that says whether the processor can run it, and the field that holds it.
template <class features, class kernels> struct kernel_fields {
    const char* name;
    bool features::*can;
    crc32_kernel kernels::*built;
};

// The kernels of each architecture, fed by stand-ins.
const kernel_fields<x86_features, x86_kernels> X86_FIELDS[] = {
    {"vpclmulqdq_avx512", &x86_features::vpclmulqdq_avx512, &x86_kernels::vpclmulqdq_avx512},
    {"vpclmulqdq_avx2", &x86_features::vpclmulqdq_avx2, &x86_kernels::vpclmulqdq_avx2},
    {"pclmulqdq_avx", &x86_features::pclmulqdq_avx, &x86_kernels::pclmulqdq_avx},
    {"pclmulqdq", &x86_features::pclmulqdq, &x86_kernels::pclmulqdq},
};
constexpr x86_kernels X86_BUILT{stand_in<1>, stand_in<2>, stand_in<3>, stand_in<4>};

const kernel_fields<arm64_features, arm64_kernels> ARM64_FIELDS[] = {
    {"pmull", &arm64_features::pmull, &arm64_kernels::pmull},
    {"arm_crc32", &arm64_features::arm_crc32, &arm64_kernels::arm_crc32},
};
constexpr arm64_kernels ARM64_BUILT{stand_in<1>, stand_in<2>};

const kernel_fields<arm32_features, arm32_kernels> ARM32_FIELDS[] = {
    {"arm_crc32", &arm32_features::arm_crc32, &arm32_kernels::arm_crc32},
};
constexpr arm32_kernels ARM32_BUILT{stand_in<1>};

const kernel_fields<riscv_features, riscv_kernels> RISCV_FIELDS[] = {
    {"zbc", &riscv_features::zbc, &riscv_kernels::zbc},
};
constexpr riscv_kernels RISCV_BUILT{stand_in<1>};

const kernel_fields<s390_features, s390_kernels> S390_FIELDS[] = {
    {"vgfm", &s390_features::vgfm, &s390_kernels::vgfm},
};
constexpr s390_kernels S390_BUILT{stand_in<1>};

// What the rows say, as names: the kernels in order, and those supported.
struct rows_seen {
    std::vector<std::string> kernels;
    std::vector<std::string> supported;
};

rows_seen seen(const std::vector<crc32_kernel_info>& rows)
{
    rows_seen names;
    for (const crc32_kernel_info& row : rows) {
        names.kernels.emplace_back(row.name);
        if (row.supported) {
            names.supported.emplace_back(row.name);
        }
    }
    return names;
}

// For each kernel alone, a record with only its feature and one with all
// but its feature: the row of that kernel, holding that kernel, and no
// other is the one whose support follows the feature.
template <class features, class kernels, std::size_t count>
void expect_each_row_follows_its_feature(const kernel_fields<features, kernels> (&fields)[count], const kernels& built,
                                         std::vector<crc32_kernel_info> (*rows_of)(const kernels&, const features&))
{
    for (const auto& kernel : fields) {
        features only{};
        only.*kernel.can = true;
        features all_but{};
        for (const auto& other : fields) {
            all_but.*other.can = other.can != kernel.can;
        }
        const std::vector<crc32_kernel_info> with = rows_of(built, only);
        const std::vector<crc32_kernel_info> without = rows_of(built, all_but);
        ASSERT_EQ(with.size(), count) << kernel.name;
        ASSERT_EQ(without.size(), count) << kernel.name;
        for (std::size_t row = 0; row < count; ++row) {
            const bool is_kernel = with[row].function == built.*kernel.built;
            EXPECT_EQ(is_kernel, std::string(with[row].name) == kernel.name) << with[row].name;
            EXPECT_EQ(with[row].supported, is_kernel) << with[row].name << " with only " << kernel.name;
            EXPECT_EQ(without[row].supported, without[row].function != built.*kernel.built)
                << without[row].name << " with all but " << kernel.name;
        }
    }
    // A kernel that the build left out has no row; the others keep theirs,
    // in their order.
    features every{};
    for (const auto& kernel : fields) {
        every.*kernel.can = true;
    }
    const rows_seen all = seen(rows_of(built, every));
    for (const auto& kernel : fields) {
        kernels less = built;
        less.*kernel.built = nullptr;
        std::vector<std::string> expected = all.kernels;
        std::erase(expected, kernel.name);
        EXPECT_EQ(seen(rows_of(less, every)).kernels, expected) << "without " << kernel.name;
    }
}

TEST(Crc32Table, EachRowIsSupportedExactlyWhereTheProbeAllowsItsKernel)
{
    expect_each_row_follows_its_feature(X86_FIELDS, X86_BUILT, x86_kernel_rows);
    expect_each_row_follows_its_feature(ARM64_FIELDS, ARM64_BUILT, arm64_kernel_rows);
    expect_each_row_follows_its_feature(ARM32_FIELDS, ARM32_BUILT, arm32_kernel_rows);
    expect_each_row_follows_its_feature(RISCV_FIELDS, RISCV_BUILT, riscv_kernel_rows);
    expect_each_row_follows_its_feature(S390_FIELDS, S390_BUILT, s390_kernel_rows);
}

// The kernel that the dispatcher takes from these rows: the first supported,
// or the portable one after them.
std::string chosen(const std::vector<crc32_kernel_info>& rows)
{
    auto first = std::find_if(rows.begin(), rows.end(), [](const crc32_kernel_info& row) { return row.supported; });
    return first != rows.end() ? first->name : "slice16";
}

// x86 processors as CPUID and XGETBV describe them, each with the kernel
// that it must get: the widest that it runs. The words are those of an Ice
// Lake server, and the same less one feature at a time, down to a
// processor that runs none of the kernels.
TEST(Crc32Table, X86ProcessorsGetTheirWidestKernel)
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
        EXPECT_EQ(chosen(x86_kernel_rows(X86_BUILT, x86_features_from(report))), c.kernel) << c.processor;
    }
}

// ARM64 cores by the AT_HWCAP that Linux reports for them, with the bits
// that asm/hwcap.h numbers: PMULL 4, CRC32 7, SHA3 17.
TEST(Crc32Table, Arm64CoresGetTheKernelOfTheirCapabilities)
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
        EXPECT_EQ(chosen(arm64_kernel_rows(ARM64_BUILT, arm64_features_from(c.hwcap))), c.kernel) << c.core;
    }
}

} // namespace
