// The IBM Z kernel: carry-less multiply folding on 128-bit vectors, the
// vector facility's VGFM; and its row.
#pragma once

#include <span>

#include "kernel.h"

std::uint32_t crc32_vgfm(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Every IBM Z kernel, fastest first, with the features of s390/cpu.h that it
// needs: built for every target, each function null where this build lacks
// the kernel.
std::span<const crc32_kernel_row> s390_kernel_rows();
