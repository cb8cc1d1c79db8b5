// ARM64: the features of /proc/cpuinfo.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "pmull") {
        return cpuinfo_lists("Features", {"pmull", "crc32"});
    }
    if (kernel == "arm_crc32") {
        return cpuinfo_lists("Features", {"crc32"});
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}

std::vector<std::string> kernels_by_preference_here()
{
    return {"pmull", "arm_crc32"};
}
