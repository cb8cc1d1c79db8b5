// CRC-32 by carry-less multiplication on 256-bit vectors, two lanes to a
// register. A unit of its own because it alone is compiled for AVX2 and
// VPCLMULQDQ.
#include "x86/clmul256.h"
#include "x86/kernels.h"

std::uint32_t crc32_vpclmulqdq_avx2(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<ymm_ops, 8>(reg, data, size);
}
