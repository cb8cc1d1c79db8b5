// Throughput of every CRC-32 kernel beside the public CRC-32 libraries:
// zlib's crc32, and libdeflate's and ISA-L's where they were found when
// building. Each buffer size is timed in rounds, every kernel once a round
// in turn, so that a burst of load from elsewhere on the machine touches all
// of them alike; the table gives the median GB/s of the rounds and each
// kernel's ratio to the fastest library at that size.
//
//   crc32_bench [ROUNDS]    (default 15)
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kernels.h"

#if defined(TALLIX_BENCH_LIBDEFLATE)
#include <libdeflate.h>
#endif
#if defined(TALLIX_BENCH_ISAL)
#include <isa-l/crc.h>
#endif

namespace {

// The libraries complement the register themselves; undoing that makes them
// kernels like the others at the cost of two instructions a call.
std::uint32_t zlib_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~static_cast<std::uint32_t>(::crc32_z(~reg, data, size));
}

#if defined(TALLIX_BENCH_LIBDEFLATE)
std::uint32_t libdeflate_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~::libdeflate_crc32(~reg, data, size);
}
#endif

#if defined(TALLIX_BENCH_ISAL)
std::uint32_t isal_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~::crc32_gzip_refl(~reg, data, size);
}
#endif

const crc32_kernel_info LIBRARIES[] = {
    {"zlib", zlib_kernel, true},
#if defined(TALLIX_BENCH_LIBDEFLATE)
    {"libdeflate", libdeflate_kernel, true},
#endif
#if defined(TALLIX_BENCH_ISAL)
    {"isa-l", isal_kernel, true},
#endif
};

constexpr std::size_t SIZES[] = {256, 1 << 10, 4 << 10, 16 << 10, 1 << 20};

// Bytes checksummed per timing: enough to dwarf the clock's own cost at the
// fastest kernel, little enough that a round stays short at the slowest.
constexpr std::size_t BYTES_PER_TIMING = 16 << 20;

struct contender {
    crc32_kernel_info kernel;
    bool library;
};

// GB/s of calls back to back over data, each from the last one's register,
// as file_crc32 chains its blocks.
double time_calls(crc32_kernel kernel, const std::vector<unsigned char>& data)
{
    std::size_t calls = std::max<std::size_t>(1, BYTES_PER_TIMING / data.size());
    std::uint32_t reg = 0xFFFFFFFF;
    auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < calls; ++i) {
        reg = kernel(reg, data.data(), data.size());
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The register counts as used, so that the calls cannot be dropped.
    __asm__ volatile("" : : "r"(reg));
    return static_cast<double>(calls * data.size()) / elapsed.count() / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::vector<unsigned char> sample_data(std::size_t size)
{
    std::vector<unsigned char> data(size);
    std::mt19937 generator(1);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(generator());
    }
    return data;
}

// A kernel that disagrees with the byte loop would be timed for nothing.
bool agrees_with_byte_loop(const contender& entry, const std::vector<unsigned char>& data)
{
    return entry.kernel.function(0x12345678, data.data(), data.size()) ==
           crc32_bytewise(0x12345678, data.data(), data.size());
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (argc > 2 || rounds < 1) {
        std::fprintf(stderr, "usage: crc32_bench [ROUNDS]\n");
        return 2;
    }
    std::vector<contender> contenders;
    std::vector<std::string> not_run;
    for (const crc32_kernel_info& kernel : crc32_kernels()) {
        if (kernel.supported) {
            contenders.push_back({kernel, false});
        } else {
            not_run.emplace_back(kernel.name);
        }
    }
    for (const crc32_kernel_info& library : LIBRARIES) {
        contenders.push_back({library, true});
    }

    std::vector<std::vector<unsigned char>> buffers;
    for (std::size_t size : SIZES) {
        buffers.push_back(sample_data(size));
        for (const contender& entry : contenders) {
            if (!agrees_with_byte_loop(entry, buffers.back())) {
                std::fprintf(stderr, "crc32_bench: %s gives a wrong CRC-32 on %zu bytes\n", entry.kernel.name, size);
                return 1;
            }
        }
    }
    // rates[k][s][r]: GB/s of contender k at size s in round r. The sizes
    // take turns within a round too, so that no size meets a quiet spell
    // that another misses.
    std::vector<std::vector<std::vector<double>>> rates(contenders.size(),
                                                        std::vector<std::vector<double>>(buffers.size()));
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < buffers.size(); ++s) {
            for (std::size_t k = 0; k < contenders.size(); ++k) {
                rates[k][s].push_back(time_calls(contenders[k].kernel.function, buffers[s]));
            }
        }
    }
    std::vector<std::vector<double>> rate(contenders.size());
    for (std::size_t k = 0; k < contenders.size(); ++k) {
        for (const std::vector<double>& samples : rates[k]) {
            rate[k].push_back(median(samples));
        }
    }

    std::printf("CRC-32, median GB/s of %d interleaved rounds, and ratio to the fastest library at each size\n",
                rounds);
    std::printf("%-20s", "");
    for (std::size_t size : SIZES) {
        std::string label = size >= (1 << 20) ? std::to_string(size >> 20) + " MiB"
                            : size >= 1024    ? std::to_string(size >> 10) + " KiB"
                                              : std::to_string(size) + " B";
        std::printf("%15s", label.c_str());
    }
    std::printf("\n");
    for (std::size_t k = 0; k < contenders.size(); ++k) {
        std::printf("%-20s", contenders[k].kernel.name);
        for (std::size_t s = 0; s < std::size(SIZES); ++s) {
            double best_library = 0;
            for (std::size_t other = 0; other < contenders.size(); ++other) {
                if (contenders[other].library) {
                    best_library = std::max(best_library, rate[other][s]);
                }
            }
            std::printf("%8.2f %5.2fx", rate[k][s], rate[k][s] / best_library);
        }
        std::printf("\n");
    }
    for (const std::string& name : not_run) {
        std::printf("%-20snot run: this processor or its system lacks the instructions\n", name.c_str());
    }
}
