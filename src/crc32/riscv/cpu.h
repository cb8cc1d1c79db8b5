// Whether this RISC-V processor has the carry-less multiply of the Zbc
// extension: what the CRC-32 kernel needs.
#pragma once

#include <cstdint>

struct riscv_features {
    bool zbc = false; // CLMUL and CLMULH
};

// What the system's riscv_hwprobe call said of the base extensions: whether
// it answered at all (kernels before Linux 6.4 fail it with ENOSYS, as does
// qemu's user mode), the key that it handed back (-1 for a key that the
// kernel does not know) and the bits of extensions present.
struct riscv_hwprobe_answer {
    bool answered = false;
    std::int64_t key = -1;
    std::uint64_t extensions = 0;
};

// The features that an answer reports; only a system that says so is
// trusted to have the extension, since nothing else in user space tells.
riscv_features riscv_features_from(const riscv_hwprobe_answer& answer);

riscv_features probe_riscv_features();
