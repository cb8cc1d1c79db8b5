#include "s390/cpu.h"

s390_features s390_features_from(std::uint64_t hwcap)
{
    s390_features can;
    can.vgfm = (hwcap & S390_HWCAP_VXRS) != 0;
    return can;
}
