// Which of the x86 kernels (64- and 32-bit) a processor can run, decided
// from what CPUID and XGETBV report: the vector instructions it has and the
// register state that its operating system saves across context switches;
// and the x86 rows of the kernel table that follow from it. Pure, so that
// it is built for every target and the tests can hand it the words of
// processors that the machine running them is not.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "kernel.h"

// The bits that the kernels depend on. CPUID leaf 1:
inline constexpr std::uint32_t CPUID_1_ECX_SSE3 = 1U << 0;
inline constexpr std::uint32_t CPUID_1_ECX_PCLMULQDQ = 1U << 1;
inline constexpr std::uint32_t CPUID_1_ECX_SSSE3 = 1U << 9;
inline constexpr std::uint32_t CPUID_1_ECX_SSE4_1 = 1U << 19;
inline constexpr std::uint32_t CPUID_1_ECX_OSXSAVE = 1U << 27;
inline constexpr std::uint32_t CPUID_1_ECX_AVX = 1U << 28;
inline constexpr std::uint32_t CPUID_1_EDX_SSE2 = 1U << 26;
// CPUID leaf 7, subleaf 0:
inline constexpr std::uint32_t CPUID_7_EBX_AVX2 = 1U << 5;
inline constexpr std::uint32_t CPUID_7_EBX_AVX512F = 1U << 16;
inline constexpr std::uint32_t CPUID_7_EBX_AVX512VL = 1U << 31;
inline constexpr std::uint32_t CPUID_7_ECX_VPCLMULQDQ = 1U << 10;
// XCR0, the register sets that the system saves:
inline constexpr std::uint64_t XCR0_SSE = 1U << 1;
inline constexpr std::uint64_t XCR0_AVX = 1U << 2;
inline constexpr std::uint64_t XCR0_OPMASK = 1U << 5;
inline constexpr std::uint64_t XCR0_ZMM_HI256 = 1U << 6;
inline constexpr std::uint64_t XCR0_HI16_ZMM = 1U << 7;

// One leaf of CPUID, as the instruction leaves it in its four registers.
struct cpuid_leaf {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// The instructions through which the probe asks. The program executes them;
// a test answers for a processor of its choosing.
struct x86_instructions {
    // CPUID with subleaf 0; nothing for a leaf above the processor's highest
    // (or where CPUID itself is missing, as on the oldest 32-bit x86).
    std::optional<cpuid_leaf> (*cpuid)(unsigned leaf);
    // XGETBV's XCR0, an invalid instruction unless leaf 1 reports OSXSAVE.
    std::uint64_t (*xgetbv)();
};

// What the processor and its system report, as the probe asks it.
struct x86_report {
    std::optional<cpuid_leaf> leaf_1;
    std::optional<cpuid_leaf> leaf_7;
    std::optional<std::uint64_t> xcr0; // only where leaf 1 reports OSXSAVE
};

// Asks CPUID's leaves 1 and 7 and, only where it may, XGETBV.
x86_report ask_x86(const x86_instructions& cpu);

// Whether the processor and system can run each x86 kernel.
struct x86_features {
    bool vpclmulqdq_avx512 = false;
    bool vpclmulqdq_avx2 = false;
    bool pclmulqdq_avx = false;
    bool pclmulqdq = false;

    bool operator==(const x86_features&) const = default;
};

x86_features x86_features_from(const x86_report& report);

// The x86 kernels that the build holds, a null function for one left out.
struct x86_kernels {
    crc32_kernel vpclmulqdq_avx512 = nullptr;
    crc32_kernel vpclmulqdq_avx2 = nullptr;
    crc32_kernel pclmulqdq_avx = nullptr;
    crc32_kernel pclmulqdq = nullptr;
};

// The x86 rows of the kernel table: each kernel built, fastest first,
// supported where can allows it.
std::vector<crc32_kernel_info> x86_kernel_rows(const x86_kernels& built, const x86_features& can);
