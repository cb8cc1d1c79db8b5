// The POWER probe on the processor that runs the program: nothing to ask,
// since its kernel needs nothing beyond the target's baseline; and this
// build's rows.
#include "dispatch.h"
#include "power/kernels.h"

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return power_kernel_rows();
}

crc32_features crc32_native_features()
{
    return 0;
}
