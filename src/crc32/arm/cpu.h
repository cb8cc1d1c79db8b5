// Which of the ARM64 kernels a processor can run, decided from the hardware
// capabilities that Linux reports in the auxiliary vector (AT_HWCAP). Linux
// always saves the vector registers, so there is nothing else to ask. Pure,
// so that it is built for every target and the tests can hand it the words
// of processors that the machine running them is not.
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
