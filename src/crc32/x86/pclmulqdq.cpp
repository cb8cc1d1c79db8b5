// CRC-32 by carry-less multiplication on 128-bit vectors. A unit of its own
// because it alone is compiled for PCLMULQDQ.
#include "kernels.h"
#include "x86/clmul.h"

std::uint32_t crc32_pclmulqdq(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<xmm_ops, 8>(reg, data, size);
}
