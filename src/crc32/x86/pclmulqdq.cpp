// CRC-32 by carry-less multiplication on 128-bit vectors, for processors
// without AVX. A unit of its own because it alone is compiled for PCLMULQDQ
// and SSE4.1 (the byte shuffle and blend of the last bytes) in the legacy
// encoding.
#include "x86/clmul.h"
#include "x86/kernels.h"

std::uint32_t crc32_pclmulqdq(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<xmm_ops, 8>(reg, data, size);
}
