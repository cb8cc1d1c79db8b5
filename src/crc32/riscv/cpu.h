// What a RISC-V processor offers the kernels, decided from what Linux's
// riscv_hwprobe system call answers for the base extensions: only a system
// that reports an extension is trusted to have it, since nothing else in
// user space tells. Pure, so that it is built for every target and the
// tests can hand it the answers of systems that the machine running them is
// not.
#pragma once

#include <cstdint>

#include "kernel.h"

// Linux's asm/hwprobe.h, which older systems' headers lack, names them
// RISCV_HWPROBE_KEY_IMA_EXT_0 and RISCV_HWPROBE_EXT_ZBC: the key of the base
// extensions, and the bit of Zbc (CLMUL, CLMULH) in its value, reported
// since Linux 6.8.
inline constexpr std::int64_t RISCV_BASE_EXTENSIONS_KEY = 4;
inline constexpr std::uint64_t RISCV_BASE_EXTENSION_ZBC = std::uint64_t{1} << 7;

// What riscv_hwprobe said of the base extensions: whether the call answered
// at all (kernels before Linux 6.4 fail it with ENOSYS, as qemu's user mode
// does), the key that it handed back (-1 for a key that the kernel does not
// know) and the bits of the extensions present.
struct riscv_hwprobe_answer {
    bool answered = false;
    std::int64_t key = -1;
    std::uint64_t extensions = 0;
};

// The feature of the RISC-V probe's record: Zbc, the carry-less multiply.
inline constexpr crc32_features RISCV_FEATURE_ZBC = 1U << 0;

crc32_features riscv_features_from(const riscv_hwprobe_answer& answer);
