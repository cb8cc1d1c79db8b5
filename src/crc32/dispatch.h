// The table of the CRC-32 kernels built into this program, through which
// the dispatcher chooses one and the tests reach every one.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "kernel.h"

// The kernels of the instruction sets that the program is built for,
// fastest first, each marked supported as this processor and its system
// allow. The folder of the target's architecture supplies them, probing
// the processor; a target without one has none.
std::vector<crc32_kernel_info> crc32_architecture_kernels();

// An architecture's rows, as its folder lists them fastest first, less those
// whose kernel this build left out (a null function).
std::vector<crc32_kernel_info> crc32_built_rows(std::initializer_list<crc32_kernel_info> rows);

// Every kernel, fastest first, ending in one that runs anywhere; the
// processor is probed on the first call.
std::span<const crc32_kernel_info> crc32_kernels();

// The entry of crc32_kernels() whose function crc32_update calls: the first
// that this processor can run, chosen on the first call.
const crc32_kernel_info& crc32_chosen_kernel();
