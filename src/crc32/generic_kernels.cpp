// The architecture's kernels where no folder serves the target: none, so
// that the portable kernel serves every processor.
#include "dispatch.h"

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    return {};
}
