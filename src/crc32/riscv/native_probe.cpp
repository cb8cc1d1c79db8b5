// The RISC-V probe on the processor that runs the program: the call that
// asks the system for the processor's extensions, and this build's rows.
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<asm/hwprobe.h>)
#include <asm/hwprobe.h>
#endif

#include "dispatch.h"
#include "riscv/cpu.h"
#include "riscv/kernels.h"

namespace {

// The number of riscv_hwprobe, which older systems' headers lack.
constexpr long RISCV_HWPROBE_CALL = 258;

// Where the system's headers know the call, they are the judge.
#if defined(__NR_riscv_hwprobe)
static_assert(RISCV_HWPROBE_CALL == __NR_riscv_hwprobe);
#endif
#if defined(RISCV_HWPROBE_KEY_IMA_EXT_0)
static_assert(RISCV_BASE_EXTENSIONS_KEY == RISCV_HWPROBE_KEY_IMA_EXT_0);
#endif
#if defined(RISCV_HWPROBE_EXT_ZBC)
static_assert(RISCV_BASE_EXTENSION_ZBC == RISCV_HWPROBE_EXT_ZBC);
#endif

// The call's record: a key in, its value out.
struct riscv_hwprobe_pair {
    std::int64_t key;
    std::uint64_t value;
};

riscv_hwprobe_answer ask_riscv_hwprobe()
{
    riscv_hwprobe_pair pair{RISCV_BASE_EXTENSIONS_KEY, 0};
    // One pair, for every processor of the system (no set of them given),
    // no flags.
    riscv_hwprobe_answer answer;
    answer.answered = ::syscall(RISCV_HWPROBE_CALL, &pair, 1, 0, nullptr, 0) == 0;
    answer.key = pair.key;
    answer.extensions = pair.value;
    return answer;
}

} // namespace

std::span<const crc32_kernel_row> crc32_native_rows()
{
    return riscv_kernel_rows();
}

crc32_features crc32_native_features()
{
    return riscv_features_from(ask_riscv_hwprobe());
}
