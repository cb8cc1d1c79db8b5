// RISC-V: the ISA string of /proc/cpuinfo, whose extensions are parted by
// underscores ("rv64imafdc_zba_zbb_zbc_zbs").
#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "zbc") {
        return cpuinfo_lists("isa", {"zbc"}, " \t_");
    }
    return runs_if_portable(kernel);
}

std::vector<std::string> kernels_by_preference_here()
{
    return {"zbc"};
}
