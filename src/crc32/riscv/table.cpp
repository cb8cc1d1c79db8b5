// The RISC-V row of the kernel table, and the call that asks the system
// for the processor's extensions.
#include <sys/syscall.h>
#include <unistd.h>

#include "dispatch.h"
#include "riscv/cpu.h"
#include "riscv/kernels.h"

namespace {

// The number of riscv_hwprobe, which older systems' headers lack.
constexpr long RISCV_HWPROBE_CALL = 258;

// The call's record: a key in, its value out.
struct riscv_hwprobe_pair {
    std::int64_t key;
    std::uint64_t value;
};

riscv_hwprobe_answer ask_riscv_hwprobe()
{
    riscv_hwprobe_pair pair{RISCV_HWPROBE_KEY_IMA_EXT_0, 0};
    // One pair, for every processor of the system (no set of them given),
    // no flags.
    riscv_hwprobe_answer answer;
    answer.answered = ::syscall(RISCV_HWPROBE_CALL, &pair, 1, 0, nullptr, 0) == 0;
    answer.key = pair.key;
    answer.extensions = pair.value;
    return answer;
}

} // namespace

std::vector<crc32_kernel_info> crc32_architecture_kernels()
{
    [[maybe_unused]] const riscv_features can = riscv_features_from(ask_riscv_hwprobe());
    std::vector<crc32_kernel_info> rows;
#if defined(TALLIX_BUILDS_ZBC)
    rows.push_back({"zbc", crc32_zbc, can.zbc});
#endif
    return rows;
}
