// The POWER kernel as the dispatcher ranks it. POWER8, whose VPMSUMD the
// kernel takes, is the baseline of little-endian 64-bit POWER, so it needs
// no feature: every processor of the target runs it.
#include "power/kernels.h"

std::span<const crc32_kernel_row> power_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"vpmsumd", TALLIX_IF_BUILT(VPMSUMD, crc32_vpmsumd), 0},
    };
    return rows;
}
