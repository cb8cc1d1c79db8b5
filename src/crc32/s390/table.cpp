// The IBM Z kernel, where this build holds it, and the call that asks the
// system for the processor's capabilities.
#include <sys/auxv.h>

#include "dispatch.h"
#include "s390/cpu.h"
#include "s390/kernels.h"

static_assert(S390_HWCAP_VXRS == HWCAP_S390_VXRS);

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    s390_kernels built;
#if defined(TALLIX_BUILDS_VGFM)
    built.vgfm = crc32_vgfm;
#endif
    return s390_kernel_rows(built, s390_features_from(::getauxval(AT_HWCAP)));
}
