// What an IBM Z processor offers the kernels, decided from the hardware
// capabilities that Linux reports in the auxiliary vector (AT_HWCAP). Linux
// reports the vector facility only when it saves the vector registers, so
// the one word answers both questions. Pure, so that it is built for every
// target and the tests can hand it the words of processors that the
// machine running them is not.
#pragma once

#include <cstdint>

#include "kernel.h"

// The bit of AT_HWCAP for the vector facility of z13 and later, with VGFM.
inline constexpr std::uint64_t S390_HWCAP_VXRS = 1U << 11;

// The feature of the IBM Z probe's record: the vector facility.
inline constexpr crc32_features S390_FEATURE_VECTOR = 1U << 0;

crc32_features s390_features_from(std::uint64_t hwcap);
