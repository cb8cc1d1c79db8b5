// CRC-32 by carry-less multiplication on 128-bit vectors, for processors
// with AVX but without VPCLMULQDQ. The same folding as the legacy-encoded
// kernel, in a unit of its own because it is compiled for AVX: the VEX
// encoding takes three operands, so that no lane is copied before the
// multiply that overwrites it, and takes the loads as unaligned memory
// operands of the XORs.
#include "x86/clmul.h"
#include "x86/kernels.h"

std::uint32_t crc32_pclmulqdq_avx(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return fold_crc32<xmm_ops, 8>(reg, data, size);
}
