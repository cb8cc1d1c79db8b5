// The POWER kernel: carry-less multiply folding on 128-bit vectors,
// POWER8's VPMSUMD, little-endian; and its row.
#pragma once

#include <span>

#include "kernel.h"

std::uint32_t crc32_vpmsumd(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Every POWER kernel, fastest first: built for every target, each function
// null where this build lacks the kernel.
std::span<const crc32_kernel_row> power_kernel_rows();
