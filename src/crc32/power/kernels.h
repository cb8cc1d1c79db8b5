// The POWER kernel: carry-less multiply folding on 128-bit vectors,
// POWER8's VPMSUMD, little-endian.
#pragma once

#include "kernel.h"

std::uint32_t crc32_vpmsumd(std::uint32_t reg, const unsigned char* data, std::size_t size);
