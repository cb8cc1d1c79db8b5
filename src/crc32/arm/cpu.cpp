#include "arm/cpu.h"

arm64_features arm64_features_from(std::uint64_t hwcap)
{
    arm64_features can;
    can.arm_crc32 = (hwcap & ARM64_HWCAP_CRC32) != 0;
    // The PMULL kernel finishes with the CRC-32 instructions.
    can.pmull = can.arm_crc32 && (hwcap & ARM64_HWCAP_PMULL) != 0;
    return can;
}
