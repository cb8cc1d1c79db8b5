// The ARM kernels as the dispatcher ranks them. Which of the two ARM64
// kernels is the faster depends on the core, as llvm-mca models their main
// loops (bench/README.md): the cores on which PMULL outruns the CRC-32
// instructions have SHA3, those on which it does not lack it.
#include "arm/cpu.h"
#include "arm/kernels.h"

std::span<const crc32_kernel_row> arm64_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        // It finishes with the CRC-32 instructions.
        {"pmull", TALLIX_IF_BUILT(PMULL, crc32_pmull), ARM64_FEATURE_PMULL | ARM64_FEATURE_CRC32, ARM64_FEATURE_SHA3},
        {"arm_crc32", TALLIX_IF_BUILT(ARM_CRC32, crc32_arm_crc32), ARM64_FEATURE_CRC32},
    };
    return rows;
}

std::span<const crc32_kernel_row> arm32_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"arm_crc32", TALLIX_IF_BUILT(ARM_CRC32, crc32_arm_crc32), ARM32_FEATURE_CRC32},
    };
    return rows;
}
