// The CRC-32 kernels built into this program, and the table through which
// the dispatcher chooses one and the tests reach every one. Each kernel
// advances the raw register like crc32_bytewise, with the same result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "constants.h"
#if defined(TALLIX_KERNELS_X86)
#include "x86/cpu.h"
#endif
#if defined(TALLIX_KERNELS_ARM64) || defined(TALLIX_KERNELS_ARM32)
#include "arm/cpu.h"
#endif
#if defined(TALLIX_KERNELS_RISCV64)
#include "riscv/cpu.h"
#endif
#if defined(TALLIX_KERNELS_S390X)
#include "s390/cpu.h"
#endif

// A kernel advances the raw CRC register over size bytes; it neither presets
// nor complements it.
using crc32_kernel = std::uint32_t (*)(std::uint32_t reg, const unsigned char* data, std::size_t size);

// One table lookup per byte.
std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Sixteen table lookups per sixteen bytes; runs on any processor.
std::uint32_t crc32_slice16(std::uint32_t reg, const unsigned char* data, std::size_t size);

#if defined(TALLIX_KERNELS_X86)
// Carry-less multiply folding on 128-bit vectors (legacy-encoded and
// VEX-encoded), 256- and 512-bit vectors.
std::uint32_t crc32_pclmulqdq(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_pclmulqdq_avx(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_vpclmulqdq_avx2(std::uint32_t reg, const unsigned char* data, std::size_t size);
std::uint32_t crc32_vpclmulqdq_avx512(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif

#if defined(TALLIX_KERNELS_ARM64)
// Carry-less multiply folding on 128-bit vectors, finished with the CRC-32
// instructions.
std::uint32_t crc32_pmull(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif
#if defined(TALLIX_KERNELS_ARM64) || defined(TALLIX_KERNELS_ARM32)
// The CRC-32 instructions alone, three streams at a time, on ARM64 and in
// 32-bit state.
std::uint32_t crc32_arm_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif

#if defined(TALLIX_KERNELS_RISCV64)
// Carry-less multiply folding on pairs of 64-bit registers, Zbc's CLMUL.
std::uint32_t crc32_zbc(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif

#if defined(TALLIX_KERNELS_POWER8)
// Carry-less multiply folding on 128-bit vectors, POWER8's VPMSUMD.
std::uint32_t crc32_vpmsumd(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif

#if defined(TALLIX_KERNELS_S390X)
// Carry-less multiply folding on 128-bit vectors, the vector facility's VGFM.
std::uint32_t crc32_vgfm(std::uint32_t reg, const unsigned char* data, std::size_t size);
#endif

struct crc32_kernel_info {
    const char* name;
    crc32_kernel function;
    bool supported; // this processor and its operating system can run it
};

// What the kernels ask of the processor, as each architecture probes it.
#if defined(TALLIX_KERNELS_X86)
using crc32_cpu_features = x86_features;
#elif defined(TALLIX_KERNELS_ARM64) || defined(TALLIX_KERNELS_ARM32)
using crc32_cpu_features = arm_features;
#elif defined(TALLIX_KERNELS_RISCV64)
using crc32_cpu_features = riscv_features;
#elif defined(TALLIX_KERNELS_S390X)
using crc32_cpu_features = s390_features;
#else
struct crc32_cpu_features {};
#endif

// Every kernel, fastest first, ending in one that runs anywhere, each
// marked supported as cpu allows.
std::vector<crc32_kernel_info> crc32_kernel_table(const crc32_cpu_features& cpu);

// The table for this processor, probed on the first call.
std::span<const crc32_kernel_info> crc32_kernels();

// The first supported entry of kernels, which must end in one that runs
// anywhere.
const crc32_kernel_info& crc32_first_supported(std::span<const crc32_kernel_info> kernels);

// The entry of crc32_kernels() whose function crc32_update calls: the first
// that this processor can run, chosen on the first call.
const crc32_kernel_info& crc32_chosen_kernel();
