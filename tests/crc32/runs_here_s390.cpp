// IBM Z: the features of /proc/cpuinfo, "vx" the vector facility.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "vgfm") {
        return cpuinfo_lists("features", {"vx"});
    }
    return runs_if_portable(kernel);
}

std::vector<std::string> kernels_by_preference_here()
{
    return {"vgfm"};
}
