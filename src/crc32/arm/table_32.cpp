// The 32-bit ARM kernel, where this build holds it, and the call that asks
// the system for the processor's capabilities: those of an ARMv8 processor
// running 32-bit code, which Linux reports in AT_HWCAP2.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

static_assert(ARM32_HWCAP2_CRC32 == HWCAP2_CRC32);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    arm32_kernels built;
#if defined(TALLIX_BUILDS_ARM_CRC32)
    built.arm_crc32 = crc32_arm_crc32;
#endif
    return arm32_kernel_rows(built, arm32_features_from(::getauxval(AT_HWCAP2)));
}
