#include "crc32.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "kernels.h"

std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        reg = CRC32_TABLE[(reg ^ data[i]) & 0xFF] ^ (reg >> 8);
    }
    return reg;
}

std::vector<crc32_kernel_info> crc32_kernel_table([[maybe_unused]] const crc32_cpu_features& cpu)
{
    const crc32_kernel_info kernels[] = {
#if defined(TALLIX_KERNELS_X86)
        {"vpclmulqdq_avx512", crc32_vpclmulqdq_avx512, cpu.avx512_vpclmulqdq},
        {"vpclmulqdq_avx2", crc32_vpclmulqdq_avx2, cpu.avx2_vpclmulqdq},
        {"pclmulqdq_avx", crc32_pclmulqdq_avx, cpu.avx_pclmulqdq},
        {"pclmulqdq", crc32_pclmulqdq, cpu.sse41_pclmulqdq},
#endif
#if defined(TALLIX_KERNELS_ARM64)
        {"pmull", crc32_pmull, cpu.pmull && cpu.crc32},
#endif
#if defined(TALLIX_KERNELS_ARM64) || defined(TALLIX_KERNELS_ARM32)
        {"arm_crc32", crc32_arm_crc32, cpu.crc32},
#endif
#if defined(TALLIX_KERNELS_RISCV64)
        {"zbc", crc32_zbc, cpu.zbc},
#endif
#if defined(TALLIX_KERNELS_POWER8)
        {"vpmsumd", crc32_vpmsumd, true},
#endif
#if defined(TALLIX_KERNELS_S390X)
        {"vgfm", crc32_vgfm, cpu.vector_facility},
#endif
        {"slice16", crc32_slice16, true},
    };
    return {std::begin(kernels), std::end(kernels)};
}

namespace {

// What this processor offers the kernels, asked of it by its architecture's
// probe; an architecture without one has only kernels that run anywhere.
crc32_cpu_features probe_cpu_features()
{
#if defined(TALLIX_KERNELS_X86)
    return probe_x86_features();
#elif defined(TALLIX_KERNELS_ARM64) || defined(TALLIX_KERNELS_ARM32)
    return probe_arm_features();
#elif defined(TALLIX_KERNELS_RISCV64)
    return probe_riscv_features();
#elif defined(TALLIX_KERNELS_S390X)
    return probe_s390_features();
#else
    return {};
#endif
}

} // namespace

std::span<const crc32_kernel_info> crc32_kernels()
{
    static const std::vector<crc32_kernel_info> kernels = crc32_kernel_table(probe_cpu_features());
    return kernels;
}

const crc32_kernel_info& crc32_first_supported(std::span<const crc32_kernel_info> kernels)
{
    return *std::find_if(kernels.begin(), kernels.end(),
                         [](const crc32_kernel_info& kernel) { return kernel.supported; });
}

const crc32_kernel_info& crc32_chosen_kernel()
{
    static const crc32_kernel_info& chosen = crc32_first_supported(crc32_kernels());
    return chosen;
}

// The register is kept complemented between calls, so that the CRC of a
// message doubles as the starting point for the data that follows it.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    return ~crc32_chosen_kernel().function(~crc, data, size);
}

int file_crc32(int fd, std::uint32_t& crc)
{
    // Deliberately left uninitialised: read() fills what is used.
    std::array<unsigned char, READ_BLOCK_SIZE> block;
    std::uint32_t sum = 0;
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if (got == 0) {
            break;
        }
        sum = crc32_update(sum, block.data(), static_cast<std::size_t>(got));
    }
    crc = sum;
    return 0;
}
