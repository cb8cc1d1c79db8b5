/*
 * Decodes the AT_HWCAP word into the flag that the vgfm row carries as supported.
 */
#include "s390/cpu.h"

#include "dispatch.h"

s390_features s390_features_from(std::uint64_t hwcap)
{
    s390_features can;
    // getauxval gives 0 when it finds no entry, which leaves vgfm false.
    can.vgfm = (hwcap & S390_HWCAP_VXRS) != 0;
    return can;
}

std::vector<crc32_kernel_info> s390_kernel_rows(const s390_kernels& built, const s390_features& can)
{
    return crc32_built_rows({{"vgfm", built.vgfm, can.vgfm}});
}
