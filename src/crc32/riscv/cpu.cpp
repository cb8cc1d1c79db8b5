/*
 * Decodes a riscv_hwprobe answer into the flag that the zbc row carries as supported.
 */
#include "riscv/cpu.h"

#include "dispatch.h"

riscv_features riscv_features_from(const riscv_hwprobe_answer& answer)
{
    riscv_features can;
    // Extension bits mean nothing if the call failed or the key came back changed.
    can.zbc = answer.answered && answer.key == RISCV_BASE_EXTENSIONS_KEY &&
              (answer.extensions & RISCV_BASE_EXTENSION_ZBC) != 0;
    return can;
}

std::vector<crc32_kernel_info> riscv_kernel_rows(const riscv_kernels& built, const riscv_features& can)
{
    return crc32_built_rows({{"zbc", built.zbc, can.zbc}});
}
