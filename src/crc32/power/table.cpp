// The POWER row of the kernel table. POWER8, whose VPMSUMD the kernel
// takes, is the baseline of little-endian 64-bit POWER, so every processor
// of the target runs it and nothing needs asking.
#include "dispatch.h"
#include "power/kernels.h"

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    return {{"vpmsumd", crc32_vpmsumd, true}};
}
