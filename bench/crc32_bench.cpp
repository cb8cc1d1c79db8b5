// Throughput of every CRC-32 kernel on 16 KiB (one read block) and 1 MiB,
// beside zlib's crc32 and the byte loop for scale.
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kernels.h"

#if defined(TALLIX_BENCH_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace {

// The peers complement the register themselves; undoing that makes them
// kernels like the others at the cost of two instructions a call.
std::uint32_t zlib_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~static_cast<std::uint32_t>(::crc32_z(~reg, data, size));
}

#if defined(TALLIX_BENCH_LIBDEFLATE)
std::uint32_t libdeflate_kernel(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    return ~libdeflate_crc32(~reg, data, size);
}
#endif

const crc32_kernel_info REFERENCES[] = {
    {"zlib", zlib_kernel, true},
#if defined(TALLIX_BENCH_LIBDEFLATE)
    {"libdeflate", libdeflate_kernel, true},
#endif
    {"bytewise", crc32_bytewise, true},
};

void run_kernel(benchmark::State& state, const crc32_kernel_info& kernel)
{
    if (!kernel.supported) {
        state.SkipWithError("this processor lacks the instructions");
        return;
    }
    std::vector<unsigned char> data(static_cast<std::size_t>(state.range(0)));
    std::mt19937 generator(1);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(generator());
    }
    // Each call starts from the last one's register, as file_crc32 chains
    // its blocks.
    std::uint32_t reg = 0xFFFFFFFF;
    for (auto _ : state) {
        reg = kernel.function(reg, data.data(), data.size());
        benchmark::DoNotOptimize(reg);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void register_kernel(const crc32_kernel_info& kernel)
{
    benchmark::RegisterBenchmark(kernel.name, run_kernel, kernel)->Arg(16 << 10)->Arg(1 << 20);
}

} // namespace

int main(int argc, char** argv)
{
    for (const crc32_kernel_info& kernel : crc32_kernels()) {
        register_kernel(kernel);
    }
    for (const crc32_kernel_info& kernel : REFERENCES) {
        register_kernel(kernel);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
