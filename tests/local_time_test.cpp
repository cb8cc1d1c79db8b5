#include "local_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "time_zone_rule.h"

namespace {

// Central European time: an hour east of UTC, two in summer, switching at
// 01:00 UTC on the last Sundays of March and October.
constexpr const char* ZONE_WITH_SUMMER_TIME = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2004-03-28 01:00:00 UTC, when summer time began.
constexpr std::time_t SUMMER_TIME_BEGINS = 1'080'435'600;

bool same_fields(const std::tm& a, const std::tm& b)
{
    return a.tm_year == b.tm_year && a.tm_mon == b.tm_mon && a.tm_mday == b.tm_mday && a.tm_hour == b.tm_hour &&
           a.tm_min == b.tm_min && a.tm_sec == b.tm_sec && a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday &&
           a.tm_isdst == b.tm_isdst && a.tm_gmtoff == b.tm_gmtoff;
}

// Whatever came before in the cache, each lookup gives what the system's
// conversion gives for that second at that moment: the seconds on either
// side of a change to summer time, seconds that share a slot (64 apart),
// repeats after another second took the slot, times before 1970, and times
// that the calendar cannot count, in and out of slots that held a good one.
TEST(LocalTimeCache, GivesTheSystemsConversionOfEverySecond)
{
    time_zone_rule zone(ZONE_WITH_SUMMER_TIME);
    constexpr std::time_t LAST = std::numeric_limits<std::time_t>::max();
    constexpr std::time_t FIRST = std::numeric_limits<std::time_t>::min();
    const std::vector<std::time_t> seconds = {
        SUMMER_TIME_BEGINS - 1,
        SUMMER_TIME_BEGINS,
        SUMMER_TIME_BEGINS - 1,
        SUMMER_TIME_BEGINS + 63,
        SUMMER_TIME_BEGINS - 65,
        SUMMER_TIME_BEGINS + 64,
        SUMMER_TIME_BEGINS,
        0,
        -1,
        -64,
        -1,
        -62'198'755'200, // 1 January of the year -1
        -30'610'224'001, // the last second of the year 999
        2'147'483'647,
        2'147'483'648,
        LAST,
        LAST - 64,
        LAST,
        FIRST,
        FIRST + 64,
        FIRST,
        LAST - 63, // the slot of 0
        0,
    };
    local_time_cache cache;
    for (std::time_t when : seconds) {
        std::tm expected{};
        int expected_error = local_time(when, expected);
        std::tm cached{};
        EXPECT_EQ(cached_local_time(cache, when, cached), expected_error) << when;
        EXPECT_TRUE(same_fields(cached, expected)) << when;
    }
}

// The system's conversion of the times the cache is tried on above, seen
// through local_time: a year before 1000 and one before year 1, and a
// failure for a second no int year can count, with every field 0.
TEST(LocalTime, CountsEveryYearTheCalendarCanAndRefusesTheRest)
{
    time_zone_rule zone("UTC0");
    std::tm broken_down{};
    ASSERT_EQ(local_time(-30'610'224'001, broken_down), 0);
    EXPECT_EQ(calendar_year(broken_down), 999);
    EXPECT_EQ(broken_down.tm_mon, 11);
    EXPECT_EQ(broken_down.tm_sec, 59);
    ASSERT_EQ(local_time(-62'198'755'200, broken_down), 0);
    EXPECT_EQ(calendar_year(broken_down), -1);
    EXPECT_NE(local_time(std::numeric_limits<std::time_t>::max(), broken_down), 0);
    EXPECT_TRUE(same_fields(broken_down, std::tm{}));
}

} // namespace
