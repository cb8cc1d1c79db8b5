// Which of the ARM kernels a processor can run, decided from the hardware
// capabilities that Linux reports in the auxiliary vector: AT_HWCAP on
// ARM64, AT_HWCAP2 in 32-bit state, whose AT_HWCAP has no room left for the
// ARMv8 additions. Linux always saves the vector registers, so there is
// nothing else to ask. Pure, so that it is built for every target and the
// tests can hand it the words of processors that the machine running them
// is not.
#pragma once

#include <cstdint>

// The bits of AT_HWCAP that the kernels depend on.
inline constexpr std::uint64_t ARM64_HWCAP_PMULL = 1U << 4; // PMULL and PMULL2, the 64-bit carry-less multiply
inline constexpr std::uint64_t ARM64_HWCAP_CRC32 = 1U << 7; // CRC32B/H/W/X

// Whether the processor can run each ARM64 kernel.
struct arm64_features {
    bool pmull = false;
    bool arm_crc32 = false;

    bool operator==(const arm64_features&) const = default;
};

arm64_features arm64_features_from(std::uint64_t hwcap);

// The bit of AT_HWCAP2 that the 32-bit kernel depends on: CRC32B/H/W.
inline constexpr std::uint64_t ARM32_HWCAP2_CRC32 = 1U << 4;

// Whether an ARMv8 processor in 32-bit state can run each 32-bit ARM kernel.
struct arm32_features {
    bool arm_crc32 = false;

    bool operator==(const arm32_features&) const = default;
};

arm32_features arm32_features_from(std::uint64_t hwcap2);
