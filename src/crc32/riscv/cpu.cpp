#include "riscv/cpu.h"

riscv_features riscv_features_from(const riscv_hwprobe_answer& answer)
{
    riscv_features can;
    can.zbc = answer.answered && answer.key == RISCV_HWPROBE_KEY_IMA_EXT_0 &&
              (answer.extensions & RISCV_HWPROBE_EXT_ZBC) != 0;
    return can;
}
