// POWER: the program takes VPMSUMD for granted on this target; the system's
// report of the vector cryptography that it belongs to checks that.
#include <sys/auxv.h>

#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "vpmsumd") {
        return (::getauxval(AT_HWCAP2) & PPC_FEATURE2_HAS_VEC_CRYPTO) != 0;
    }
    return runs_if_portable(kernel);
}

std::vector<std::string> kernels_by_preference_here()
{
    return {"vpmsumd"};
}
