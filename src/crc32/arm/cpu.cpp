#include "arm/cpu.h"

#include <asm/hwcap.h>
#include <sys/auxv.h>

arm_features arm_features_from([[maybe_unused]] unsigned long hwcap, [[maybe_unused]] unsigned long hwcap2)
{
    arm_features found;
#if defined(__aarch64__)
    found.crc32 = (hwcap & HWCAP_CRC32) != 0;
    found.pmull = (hwcap & HWCAP_PMULL) != 0;
#else
    found.crc32 = (hwcap2 & HWCAP2_CRC32) != 0;
#endif
    return found;
}

// Linux reports what user space may run through the auxiliary vector, and
// it always saves the vector registers, so there is nothing else to check.
arm_features probe_arm_features()
{
    return arm_features_from(::getauxval(AT_HWCAP), ::getauxval(AT_HWCAP2));
}
