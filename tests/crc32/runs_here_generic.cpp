// Targets without kernels of their own: the portable kernel alone.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}

std::vector<std::string> kernels_by_preference_here()
{
    return {};
}
