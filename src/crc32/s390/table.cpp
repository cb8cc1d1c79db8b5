// The IBM Z rows of the kernel table, and the call that asks the system for
// the processor's capabilities.
#include <sys/auxv.h>

#include "dispatch.h"
#include "s390/cpu.h"
#include "s390/kernels.h"

static_assert(S390_HWCAP_VXRS == HWCAP_S390_VXRS);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    [[maybe_unused]] const s390_features can = s390_features_from(::getauxval(AT_HWCAP));
    std::vector<crc32_kernel_info> rows;
#if defined(TALLIX_BUILDS_VGFM)
    rows.push_back({"vgfm", crc32_vgfm, can.vgfm});
#endif
    return rows;
}
