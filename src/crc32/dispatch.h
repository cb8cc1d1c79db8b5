// The table of the CRC-32 kernels built into this program, made from the
// rows of the target's architecture and the portable rows, through which
// the dispatcher chooses one and the tests reach every one.
#pragma once

#include <span>
#include <vector>

#include "kernel.h"

// The rows of the target's architecture, and the features that this
// processor and its system offer, asked of them: supplied by the folder of
// that architecture (its native_probe.cpp), or by portable_only.cpp for a
// target that no folder serves.
std::span<const crc32_kernel_row> crc32_native_rows();
crc32_features crc32_native_features();

// The portable kernels' rows, which need no feature.
std::span<const crc32_kernel_row> crc32_portable_rows();

// The rows that this build holds (a function), each marked supported where
// features has every feature that it needs, in their order, but that a row
// whose faster_only_with features are not all there comes after the others.
std::vector<crc32_kernel_info> crc32_ranked(std::span<const crc32_kernel_row> rows, crc32_features features);

// Every kernel, fastest first on this processor, ending in the portable
// ones, which run anywhere; the processor is probed on the first call.
std::span<const crc32_kernel_info> crc32_kernels();

// The entry of crc32_kernels() whose function crc32_update calls: the first
// that this processor can run, chosen on the first call.
const crc32_kernel_info& crc32_chosen_kernel();
