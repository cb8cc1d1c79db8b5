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
    return runs_if_portable(kernel);
}

// The cores whose vector units outrun the CRC-32 instructions report SHA3.
std::vector<std::string> kernels_by_preference_here()
{
    if (cpuinfo_lists("Features", {"sha3"}).value_or(false)) {
        return {"pmull", "arm_crc32"};
    }
    return {"arm_crc32", "pmull"};
}
