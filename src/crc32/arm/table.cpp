// The ARM64 kernels that this build holds, and the call that asks the
// system for the processor's capabilities.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

static_assert(ARM64_HWCAP_PMULL == HWCAP_PMULL && ARM64_HWCAP_CRC32 == HWCAP_CRC32 && ARM64_HWCAP_SHA3 == HWCAP_SHA3);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    arm64_kernels built;
#if defined(TALLIX_BUILDS_PMULL)
    built.pmull = crc32_pmull;
#endif
#if defined(TALLIX_BUILDS_ARM_CRC32)
    built.arm_crc32 = crc32_arm_crc32;
#endif
    return arm64_kernel_rows(built, arm64_features_from(::getauxval(AT_HWCAP)));
}
