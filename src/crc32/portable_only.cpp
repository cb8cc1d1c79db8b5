// The native probe of a target that no architecture's folder serves: no
// rows and nothing to ask, so that the portable kernels serve every
// processor.
#include "dispatch.h"

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return {};
}

crc32_features crc32_native_features()
{
    return 0;
}
