// The IBM Z probe on the processor that runs the program: the call that
// asks the system for the processor's capabilities, and this build's rows.
#include <sys/auxv.h>

#include "dispatch.h"
#include "s390/cpu.h"
#include "s390/kernels.h"

static_assert(S390_HWCAP_VXRS == HWCAP_S390_VXRS);

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return s390_kernel_rows();
}

crc32_features crc32_native_features()
{
    return s390_features_from(::getauxval(AT_HWCAP));
}
