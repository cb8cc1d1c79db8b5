// Local broken-down time for the times a listing shows: the clock at the
// start of a run and each file's modification time.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>

#include "common.h"

// 0 with when as local time in broken_down, or the error number
// (EOVERFLOW) when it lies beyond the years that the calendar conversion
// can count, with every field of broken_down 0; a file system may hold any
// 64-bit time.
[[nodiscard]] error_number local_time(std::time_t when, std::tm& broken_down);

// tm_year counts from 1900 in an int, so the year itself may not fit one.
[[nodiscard]] std::intmax_t calendar_year(const std::tm& broken_down);

// The conversions of the seconds looked up last, one slot for each second
// modulo the slot count: a listing's files tend to be written within a few
// seconds of each other, and any run of that many consecutive seconds
// shares no slot.
struct local_time_cache {
    struct slot {
        bool filled = false;
        std::time_t second = 0;
        error_number error = 0;
        std::tm broken_down{};
    };
    std::array<slot, 64> slots{};
};

// local_time(when, broken_down), converting each second only once while it
// keeps its slot. It gives what local_time gives, since the conversion
// depends on nothing but when and the time zone, which the program never
// changes: nothing makes a slot stale but another second taking it.
[[nodiscard]] error_number cached_local_time(local_time_cache& cache, std::time_t when, std::tm& broken_down);
