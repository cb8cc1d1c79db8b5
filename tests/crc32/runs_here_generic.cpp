// Targets without kernels of their own: the portable kernel alone.
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    return runs_if_portable(kernel);
}

std::vector<std::string> kernels_by_preference_here()
{
    return {};
}
