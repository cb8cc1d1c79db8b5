/*
 * Reduces the system's capability word to kernel feature bits.
 */
#include "s390/cpu.h"

crc32_features s390_features_from(std::uint64_t hwcap)
{
    // Other bits are ignored: 0x800 gives 1, 0x7FF gives 0.
    return (hwcap & S390_HWCAP_VXRS) != 0 ? S390_FEATURE_VECTOR : 0;
}
