// The ARM rows of the kernel table, and the call that asks the system for
// the processor's capabilities: ARM64's, or those of an ARMv8 processor
// running 32-bit code, which the folder's build for 32-bit ARM serves.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

#if defined(__aarch64__)
static_assert(ARM64_HWCAP_PMULL == HWCAP_PMULL && ARM64_HWCAP_CRC32 == HWCAP_CRC32);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    [[maybe_unused]] const arm64_features can = arm64_features_from(::getauxval(AT_HWCAP));
    std::vector<crc32_kernel_info> rows;
#if defined(TALLIX_BUILDS_PMULL)
    rows.push_back({"pmull", crc32_pmull, can.pmull});
#endif
#if defined(TALLIX_BUILDS_ARM_CRC32)
    rows.push_back({"arm_crc32", crc32_arm_crc32, can.arm_crc32});
#endif
    return rows;
}
#else
static_assert(ARM32_HWCAP2_CRC32 == HWCAP2_CRC32);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    [[maybe_unused]] const arm32_features can = arm32_features_from(::getauxval(AT_HWCAP2));
    std::vector<crc32_kernel_info> rows;
#if defined(TALLIX_BUILDS_ARM_CRC32)
    rows.push_back({"arm_crc32", crc32_arm_crc32, can.arm_crc32});
#endif
    return rows;
}
#endif
