// ARMv8 processors in 32-bit state: the system's hardware capabilities,
// with its own names for them.
#include <asm/hwcap.h>
#include <sys/auxv.h>

#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "arm_crc32") {
        return (::getauxval(AT_HWCAP2) & HWCAP2_CRC32) != 0;
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}
