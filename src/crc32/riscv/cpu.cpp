/*
 * Turns a riscv_hwprobe answer into kernel feature bits.
 */
#include "riscv/cpu.h"

crc32_features riscv_features_from(const riscv_hwprobe_answer& answer)
{
    // A failed call can leave the requested key unchanged, so answered is tested too.
    const bool reported = answer.answered && answer.key == RISCV_BASE_EXTENSIONS_KEY &&
                          (answer.extensions & RISCV_BASE_EXTENSION_ZBC) != 0;
    return reported ? RISCV_FEATURE_ZBC : 0;
}
