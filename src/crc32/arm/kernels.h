// The ARM kernels: carry-less multiply folding on 128-bit vectors, finished
// with the CRC-32 instructions (ARM64 only); and the CRC-32 instructions
// alone, three streams at a time, on ARM64 and in 32-bit state; and their
// rows.
#pragma once

#include <span>

#include "kernel.h"

std::uint32_t crc32_pmull(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_arm_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Every kernel of ARM64 and of 32-bit state, fastest first, with the
// features of arm/cpu.h that it needs: built for every target, each function
// null where this build lacks the kernel.
std::span<const crc32_kernel_row> arm64_kernel_rows();
std::span<const crc32_kernel_row> arm32_kernel_rows();
