/*
 * Maps Linux capability words to kernel feature bits, dropping all others.
 */
#include "arm/cpu.h"

namespace {

crc32_features feature_if(std::uint64_t word, std::uint64_t bit, crc32_features feature)
{
    return (word & bit) != 0 ? feature : 0;
}

} // namespace

crc32_features arm64_features_from(std::uint64_t hwcap)
{
    // An hwcap of 0x90 (bits 4 and 7) gives 3.
    return feature_if(hwcap, ARM64_HWCAP_CRC32, ARM64_FEATURE_CRC32) |
           feature_if(hwcap, ARM64_HWCAP_PMULL, ARM64_FEATURE_PMULL) |
           feature_if(hwcap, ARM64_HWCAP_SHA3, ARM64_FEATURE_SHA3);
}

crc32_features arm32_features_from(std::uint64_t hwcap2)
{
    // Bit 4 means CRC32 here, but PMULL in the ARM64 word.
    return feature_if(hwcap2, ARM32_HWCAP2_CRC32, ARM32_FEATURE_CRC32);
}
