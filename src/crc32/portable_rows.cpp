// The portable kernels as the dispatcher ranks them, after the
// architecture's: they need no feature, so the first runs on every
// processor and is taken where nothing faster runs.
#include "dispatch.h"

std::span<const crc32_kernel_row> crc32_portable_rows()
{
    static constexpr crc32_kernel_row rows[] = {
        {"slice16", crc32_slice16, 0},
    };
    return rows;
}
