// IBM Z: the system's hardware capabilities, with its own name for the
// vector facility.
#include <sys/auxv.h>

#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "vgfm") {
        return (::getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0;
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}
