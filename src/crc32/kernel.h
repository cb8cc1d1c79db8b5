// What every CRC-32 kernel needs, whichever instruction set it is written
// for: the kernel's type, the entry of the kernel table, the portable
// kernels that the others fall back on, and the constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "constants.h"

// A kernel advances the raw CRC register over size bytes; it neither presets
// nor complements it. Every kernel gives the byte loop's result.
using crc32_kernel = std::uint32_t (*)(std::uint32_t reg, const unsigned char* data, std::size_t size);

struct crc32_kernel_info {
    const char* name;
    crc32_kernel function;
    bool supported; // this processor and its operating system can run it
};

// One table lookup per byte.
std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Sixteen table lookups per sixteen bytes; runs on any processor.
std::uint32_t crc32_slice16(std::uint32_t reg, const unsigned char* data, std::size_t size);
