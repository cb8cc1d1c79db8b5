// The RISC-V kernel as the dispatcher ranks it.
#include "riscv/cpu.h"
#include "riscv/kernels.h"

std::span<const crc32_kernel_row> riscv_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"zbc", TALLIX_IF_BUILT(ZBC, crc32_zbc), RISCV_FEATURE_ZBC},
    };
    return rows;
}
