#include "arm/cpu.h"

arm64_features arm64_features_from(std::uint64_t hwcap)
{
    arm64_features can;
    can.arm_crc32 = (hwcap & ARM64_HWCAP_CRC32) != 0;
    // The PMULL kernel finishes with the CRC-32 instructions.
    can.pmull = can.arm_crc32 && (hwcap & ARM64_HWCAP_PMULL) != 0;
    return can;
}

arm32_features arm32_features_from(std::uint64_t hwcap2)
{
    arm32_features can;
    can.arm_crc32 = (hwcap2 & ARM32_HWCAP2_CRC32) != 0;
    return can;
}
