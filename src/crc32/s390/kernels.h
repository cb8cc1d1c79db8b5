// The IBM Z kernel: carry-less multiply folding on 128-bit vectors, the
// vector facility's VGFM.
#pragma once

#include "kernel.h"

std::uint32_t crc32_vgfm(std::uint32_t reg, const unsigned char* data, std::size_t size);
