// What an ARM processor offers the kernels, decided from the hardware
// capabilities that Linux reports in the auxiliary vector: AT_HWCAP on
// ARM64, AT_HWCAP2 in 32-bit state, whose AT_HWCAP has no room left for the
// ARMv8 additions. Linux always saves the vector registers, so there is
// nothing else to ask. Pure, so that it is built for every target and the
// tests can hand it the words of processors that the machine running them
// is not.
#pragma once

#include <cstdint>

#include "kernel.h"

// The bits of AT_HWCAP that the kernels depend on.
inline constexpr std::uint64_t ARM64_HWCAP_PMULL = 1U << 4; // PMULL and PMULL2, the 64-bit carry-less multiply
inline constexpr std::uint64_t ARM64_HWCAP_CRC32 = 1U << 7; // CRC32B/H/W/X
// EOR3 and the other SHA-3 instructions of ARMv8.2, which no kernel takes:
// the mark of the cores whose vector units multiply fast enough that PMULL
// outruns the CRC-32 instructions.
inline constexpr std::uint64_t ARM64_HWCAP_SHA3 = 1U << 17;

// The features of the ARM64 probe's record.
inline constexpr crc32_features ARM64_FEATURE_CRC32 = 1U << 0;
inline constexpr crc32_features ARM64_FEATURE_PMULL = 1U << 1;
inline constexpr crc32_features ARM64_FEATURE_SHA3 = 1U << 2;

crc32_features arm64_features_from(std::uint64_t hwcap);

// The bit of AT_HWCAP2 that the 32-bit kernel depends on: CRC32B/H/W.
inline constexpr std::uint64_t ARM32_HWCAP2_CRC32 = 1U << 4;

// The feature of the probe's record in 32-bit state.
inline constexpr crc32_features ARM32_FEATURE_CRC32 = 1U << 0;

crc32_features arm32_features_from(std::uint64_t hwcap2);
