#include "crc32.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "dispatch.h"

namespace {

// The first supported entry of kernels, which end in one that runs anywhere.
const crc32_kernel_info& first_supported(std::span<const crc32_kernel_info> kernels)
{
    return *std::find_if(kernels.begin(), kernels.end(),
                         [](const crc32_kernel_info& kernel) { return kernel.supported; });
}

} // namespace

std::vector<crc32_kernel_info> crc32_built_rows(std::initializer_list<crc32_kernel_info> rows)
{
    std::vector<crc32_kernel_info> built;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(built),
                 [](const crc32_kernel_info& row) { return row.function != nullptr; });
    return built;
}

std::span<const crc32_kernel_info> crc32_kernels()
{
    static const std::vector<crc32_kernel_info> kernels = [] {
        std::vector<crc32_kernel_info> table = crc32_architecture_kernels();
        table.push_back({"slice16", crc32_slice16, true});
        return table;
    }();
    return kernels;
}

const crc32_kernel_info& crc32_chosen_kernel()
{
    static const crc32_kernel_info& chosen = first_supported(crc32_kernels());
    return chosen;
}

// The register is kept complemented between calls, so that the CRC of a
// message doubles as the starting point for the data that follows it.
std::uint32_t crc32_update(std::uint32_t crc, const unsigned char* data, std::size_t size)
{
    return ~crc32_chosen_kernel().function(~crc, data, size);
}

error_number file_crc32(int fd, std::uint32_t& crc)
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
            return errno;
        }
        if (got == 0) {
            break;
        }
        sum = crc32_update(sum, block.data(), static_cast<std::size_t>(got));
    }
    crc = sum;
    return 0;
}
