// The RISC-V kernel: carry-less multiply folding on pairs of 64-bit
// registers, with the CLMUL and CLMULH of the Zbc extension.
#pragma once

#include "kernel.h"

std::uint32_t crc32_zbc(std::uint32_t reg, const unsigned char* data, std::size_t size);
