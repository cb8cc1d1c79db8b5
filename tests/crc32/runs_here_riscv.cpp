// RISC-V: riscv_hwprobe (number 258) asked for the base extensions (key 4),
// and Zbc's bit (7) in its answer.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "runs_here.h"

std::optional<bool> runs_here(const std::string& kernel)
{
    if (kernel == "zbc") {
        struct {
            std::int64_t key;
            std::uint64_t value;
        } pair{4, 0};
        return ::syscall(258, &pair, 1, 0, nullptr, 0) == 0 && pair.key == 4 && (pair.value & (1U << 7)) != 0;
    }
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}
