#include "riscv/cpu.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Linux's riscv_hwprobe interface (asm/hwprobe.h, which older systems'
// headers lack): the call, the key of the base extensions, and Zbc's bit in
// its value, which Linux 6.8 added.
constexpr long RISCV_HWPROBE_CALL = 258;
constexpr std::int64_t RISCV_HWPROBE_KEY_IMA_EXT_0 = 4;
constexpr std::uint64_t RISCV_HWPROBE_EXT_ZBC = std::uint64_t{1} << 7;

// The call's record, a key in and its value out.
struct riscv_hwprobe_pair {
    std::int64_t key;
    std::uint64_t value;
};

riscv_hwprobe_answer ask_riscv_hwprobe()
{
    riscv_hwprobe_pair pair{RISCV_HWPROBE_KEY_IMA_EXT_0, 0};
    // Every processor of the system (no set of them given), no flags.
    riscv_hwprobe_answer answer;
    answer.answered = ::syscall(RISCV_HWPROBE_CALL, &pair, 1, 0, nullptr, 0) == 0;
    answer.key = pair.key;
    answer.extensions = pair.value;
    return answer;
}

} // namespace

riscv_features riscv_features_from(const riscv_hwprobe_answer& answer)
{
    riscv_features found;
    found.zbc = answer.answered && answer.key == RISCV_HWPROBE_KEY_IMA_EXT_0 &&
                (answer.extensions & RISCV_HWPROBE_EXT_ZBC) != 0;
    return found;
}

riscv_features probe_riscv_features()
{
    return riscv_features_from(ask_riscv_hwprobe());
}
