#include "crc32.h"

#include <unistd.h>

#include <array>
#include <cerrno>

#include "dispatch.h"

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
