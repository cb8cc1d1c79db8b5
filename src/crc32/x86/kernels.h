// The x86 kernels (64- and 32-bit): carry-less multiply folding on 128-bit
// vectors, legacy-encoded and VEX-encoded, and on 256- and 512-bit vectors;
// and their rows.
#pragma once

#include <span>

#include "kernel.h"

std::uint32_t crc32_pclmulqdq(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_pclmulqdq_avx(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_vpclmulqdq_avx2(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_vpclmulqdq_avx512(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Every x86 kernel, fastest first, with the features of x86/cpu.h that it
// needs: built for every target, each function null where this build lacks
// the kernel.
std::span<const crc32_kernel_row> x86_kernel_rows();
