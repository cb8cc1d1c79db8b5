// Which of the IBM Z kernels a processor can run, decided from the hardware
// capabilities that Linux reports in the auxiliary vector (AT_HWCAP). Linux
// reports the vector facility only when it saves the vector registers, so
// the one word answers both questions; and the IBM Z row of the kernel
// table that follows from it. Pure, so that it is built for every target
// and the tests can hand it the words of processors that the machine
// running them is not.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel.h"

// The bit of AT_HWCAP for the vector facility of z13 and later, with VGFM.
inline constexpr std::uint64_t S390_HWCAP_VXRS = 1U << 11;

// Whether the processor can run each IBM Z kernel.
struct s390_features {
    bool vgfm = false;

    bool operator==(const s390_features&) const = default;
};

s390_features s390_features_from(std::uint64_t hwcap);

// The IBM Z kernel, if the build holds it.
struct s390_kernels {
    crc32_kernel vgfm = nullptr;
};

// The IBM Z row of the kernel table, where the kernel is built.
std::vector<crc32_kernel_info> s390_kernel_rows(const s390_kernels& built, const s390_features& can);
