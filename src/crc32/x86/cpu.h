// What an x86 processor (64- or 32-bit) offers the kernels, decided from
// what CPUID and XGETBV report: the vector instructions it has and the
// register state that its operating system saves across context switches.
// Pure, so that it is built for every target and the tests can hand it the
// words of processors that the machine running them is not.
#pragma once

#include <cstdint>
#include <optional>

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

// The features of the x86 probe's record. Those of the instructions that
// take the 256- or 512-bit registers are there only where the system saves
// those registers too.
inline constexpr crc32_features X86_FEATURE_SSE2 = 1U << 0;
inline constexpr crc32_features X86_FEATURE_SSE3 = 1U << 1;
inline constexpr crc32_features X86_FEATURE_SSSE3 = 1U << 2;
inline constexpr crc32_features X86_FEATURE_SSE4_1 = 1U << 3;
inline constexpr crc32_features X86_FEATURE_PCLMULQDQ = 1U << 4;
inline constexpr crc32_features X86_FEATURE_AVX = 1U << 5;
inline constexpr crc32_features X86_FEATURE_AVX2 = 1U << 6;
inline constexpr crc32_features X86_FEATURE_VPCLMULQDQ = 1U << 7;
inline constexpr crc32_features X86_FEATURE_AVX512F = 1U << 8;
inline constexpr crc32_features X86_FEATURE_AVX512VL = 1U << 9;

crc32_features x86_features_from(const x86_report& report);
