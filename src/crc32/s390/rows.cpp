// The IBM Z kernel as the dispatcher ranks it.
#include "s390/cpu.h"
#include "s390/kernels.h"

std::span<const crc32_kernel_row> s390_kernel_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"vgfm", TALLIX_IF_BUILT(VGFM, crc32_vgfm), S390_FEATURE_VECTOR},
    };
    return rows;
}
