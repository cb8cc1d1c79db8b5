#include "arm/cpu.h"

#include "dispatch.h"

arm64_features arm64_features_from(std::uint64_t hwcap)
{
    arm64_features can;
    can.arm_crc32 = (hwcap & ARM64_HWCAP_CRC32) != 0;
    // The PMULL kernel finishes with the CRC-32 instructions.
    can.pmull = can.arm_crc32 && (hwcap & ARM64_HWCAP_PMULL) != 0;
    can.pmull_outruns_crc32 = (hwcap & ARM64_HWCAP_SHA3) != 0;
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
    // As llvm-mca models the main loops: on Neoverse N1, Cortex-A72 and A76
    // the CRC-32 instructions take 8 bytes a cycle (one instruction a cycle
    // over three streams) and PMULL about 7; Neoverse V1 and V2 take 16
    // with PMULL and 8 with the CRC-32 instructions, and N2 about 7 and 4.
    // The cores of the second kind have SHA3, those of the first do not.
    const crc32_kernel_info pmull{"pmull", built.pmull, can.pmull};
    const crc32_kernel_info crc32{"arm_crc32", built.arm_crc32, can.arm_crc32};
    return can.pmull_outruns_crc32 ? crc32_built_rows({pmull, crc32}) : crc32_built_rows({crc32, pmull});
}

std::vector<crc32_kernel_info> arm32_kernel_rows(const arm32_kernels& built, const arm32_features& can)
{
    return crc32_built_rows({{"arm_crc32", built.arm_crc32, can.arm_crc32}});
}
