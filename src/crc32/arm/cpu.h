// Which of the ARM kernels a processor can run, decided from the hardware
// capabilities that Linux reports in the auxiliary vector: AT_HWCAP on
// ARM64, AT_HWCAP2 in 32-bit state, whose AT_HWCAP has no room left for the
// ARMv8 additions; and the ARM rows of the kernel table that follow from
// it. Linux always saves the vector registers, so there is nothing else to
// ask. Pure, so that it is built for every target and the tests can hand it
// the words of processors that the machine running them is not.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel.h"

// The bits of AT_HWCAP that the kernels depend on.
inline constexpr std::uint64_t ARM64_HWCAP_PMULL = 1U << 4; // PMULL and PMULL2, the 64-bit carry-less multiply
inline constexpr std::uint64_t ARM64_HWCAP_CRC32 = 1U << 7; // CRC32B/H/W/X
// EOR3 and the other SHA-3 instructions of ARMv8.2, which no kernel takes:
// the mark of the cores whose vector units multiply fast enough that PMULL
// outruns the CRC-32 instructions.
inline constexpr std::uint64_t ARM64_HWCAP_SHA3 = 1U << 17;

// Whether the processor can run each ARM64 kernel, and which it runs faster.
struct arm64_features {
    bool pmull = false;
    bool arm_crc32 = false;
    bool pmull_outruns_crc32 = false;

    bool operator==(const arm64_features&) const = default;
};

arm64_features arm64_features_from(std::uint64_t hwcap);

// The ARM64 kernels that the build holds, a null function for one left out.
struct arm64_kernels {
    crc32_kernel pmull = nullptr;
    crc32_kernel arm_crc32 = nullptr;
};

// The ARM64 rows of the kernel table: each kernel built, fastest first on
// this core, supported where can allows it.
std::vector<crc32_kernel_info> arm64_kernel_rows(const arm64_kernels& built, const arm64_features& can);

// The bit of AT_HWCAP2 that the 32-bit kernel depends on: CRC32B/H/W.
inline constexpr std::uint64_t ARM32_HWCAP2_CRC32 = 1U << 4;

// Whether an ARMv8 processor in 32-bit state can run each 32-bit ARM kernel.
struct arm32_features {
    bool arm_crc32 = false;

    bool operator==(const arm32_features&) const = default;
};

arm32_features arm32_features_from(std::uint64_t hwcap2);

// The 32-bit ARM kernel, if the build holds it.
struct arm32_kernels {
    crc32_kernel arm_crc32 = nullptr;
};

// The 32-bit ARM row of the kernel table, where the kernel is built.
std::vector<crc32_kernel_info> arm32_kernel_rows(const arm32_kernels& built, const arm32_features& can);
