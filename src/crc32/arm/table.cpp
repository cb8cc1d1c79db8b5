// The ARM64 rows of the kernel table, and the call that asks the system
// for the processor's capabilities.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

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
