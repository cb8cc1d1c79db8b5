// ARM64: the system's hardware capabilities, with its own names for them.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    unsigned long hwcap = ::getauxval(AT_HWCAP);
    bool crc32 = (hwcap & HWCAP_CRC32) != 0;
    if (kernel == "pmull") {
        return crc32 && (hwcap & HWCAP_PMULL) != 0;
    }
    if (kernel == "arm_crc32") {
        return crc32;
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}
