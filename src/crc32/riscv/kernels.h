// The RISC-V kernel: carry-less multiply folding on pairs of 64-bit
// registers, with the CLMUL and CLMULH of the Zbc extension; and its row.
#pragma once

#include <span>

#include "kernel.h"

std::uint32_t crc32_zbc(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Every RISC-V kernel, fastest first, with the features of riscv/cpu.h that
// it needs: built for every target, each function null where this build
// lacks the kernel.
std::span<const crc32_kernel_row> riscv_kernel_rows();
