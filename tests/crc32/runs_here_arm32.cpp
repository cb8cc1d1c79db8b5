// ARMv8 processors in 32-bit state: the features of /proc/cpuinfo, which
// are those of 32-bit state for a 32-bit program.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "arm_crc32") {
        return cpuinfo_lists("Features", {"crc32"});
    }
    return runs_if_portable(kernel);
}

std::vector<std::string> kernels_by_preference_here()
{
    return {"arm_crc32"};
}
