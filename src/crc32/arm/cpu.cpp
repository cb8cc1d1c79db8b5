#include "arm/cpu.h"

#include <asm/hwcap.h>
#include <sys/auxv.h>

// Linux reports what user space may run through the auxiliary vector, and
// it always saves the vector registers, so there is nothing else to check.
arm_features probe_arm_features()
{
    unsigned long hwcap = ::getauxval(AT_HWCAP);
    arm_features found;
    found.crc32 = (hwcap & HWCAP_CRC32) != 0;
    found.pmull = (hwcap & HWCAP_PMULL) != 0;
    return found;
}
