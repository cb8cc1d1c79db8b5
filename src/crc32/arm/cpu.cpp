#include "arm/cpu.h"

#include "dispatch.h"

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

std::vector<crc32_kernel_info> arm64_kernel_rows(const arm64_kernels& built, const arm64_features& can)
{
    return crc32_built_rows({
        {"pmull", built.pmull, can.pmull},
        {"arm_crc32", built.arm_crc32, can.arm_crc32},
    });
}

std::vector<crc32_kernel_info> arm32_kernel_rows(const arm32_kernels& built, const arm32_features& can)
{
    return crc32_built_rows({{"arm_crc32", built.arm_crc32, can.arm_crc32}});
}
