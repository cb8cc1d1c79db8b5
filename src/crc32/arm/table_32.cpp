// The 32-bit ARM row of the kernel table, and the call that asks the system
// for the processor's capabilities: those of an ARMv8 processor running
// 32-bit code, which Linux reports in AT_HWCAP2.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "arm/cpu.h"
#include "arm/kernels.h"
#include "dispatch.h"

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
