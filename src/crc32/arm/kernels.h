// The ARM kernels: carry-less multiply folding on 128-bit vectors, finished
// with the CRC-32 instructions (ARM64 only); and the CRC-32 instructions
// alone, three streams at a time, on ARM64 and in 32-bit state.
#pragma once

#include "kernel.h"

std::uint32_t crc32_pmull(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_arm_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size);
