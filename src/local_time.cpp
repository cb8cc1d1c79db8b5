/*
 * Converts times to local calendar fields, behind a cache that remembers failed conversions as
 * well as good ones.
 */
#include "local_time.h"

#include <cerrno>

error_number local_time(std::time_t when, std::tm& broken_down)
{
    // Cleared so that the check below cannot return an earlier call's error.
    errno = 0;
    if (::localtime_r(&when, &broken_down) == nullptr) {
        broken_down = std::tm{};
        return errno != 0 ? errno : EOVERFLOW;
    }
    return 0;
}

std::intmax_t calendar_year(const std::tm& broken_down)
{
    // Widened before the addition, which could overflow an int.
    return std::intmax_t{broken_down.tm_year} + 1900;
}

error_number cached_local_time(local_time_cache& cache, std::time_t when, std::tm& broken_down)
{
    // Unsigned, so that times before 1970 find a slot too.
    auto& slot = cache.slots[static_cast<std::uintmax_t>(when) % cache.slots.size()];
    // Second 0 is a real time, so filled marks unused slots.
    if (!slot.filled || slot.second != when) {
        slot.error = local_time(when, slot.broken_down);
        slot.second = when;
        slot.filled = true;
    }
    broken_down = slot.broken_down;
    return slot.error;
}
