// What each kind of report writes at each quiet level, the whole table of
// verification's reports, compared byte for byte.
#include "report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

#include "captured_run.h"
#include "report_text.h"

namespace {

struct report_case {
    const char* kind;
    std::function<void(const report_policy&)> write;
    std::array<std::string, 4> err; // at quiet levels 0, 1, 2 and 3
    std::array<std::string, 4> out;
};

TEST(Report, EachKindAtEachQuietLevel)
{
    const std::string format = "tallix: a.sfv: incorrect sfv file format\n";
    const report_case cases[] = {
        {"banner", [](const report_policy& p) { report_banner(p, "a.sfv"); }, {banner("a.sfv"), "", "", ""}, {}},
        {"entry start",
         [](const report_policy& p) { report_entry_start(p, "name"); },
         {padded("name"), "", "", ""},
         {}},
        {"match",
         [](const report_policy& p) {
             report_entry(p, "found", {entry_outcome::matched, 0});
         },
         {"OK\n", "", "", ""},
         {}},
        {"mismatch",
         [](const report_policy& p) {
             report_entry(p, "found", {entry_outcome::different, 0});
         },
         {"different CRC\n", "tallix: found: Has a different CRC\n", "", ""},
         {}},
        {"unreadable",
         [](const report_policy& p) {
             report_entry(p, "found", {entry_outcome::unreadable, ENOENT});
         },
         {text_of(ENOENT), error_line("found", ENOENT), "", ""},
         {}},
        // A listing that cannot be opened or read, a directory that cannot be
        // entered or read.
        {"run error",
         [](const report_policy& p) { report_run_error(p, "dir", EACCES); },
         {error_line("dir", EACCES), error_line("dir", EACCES), "", error_line("dir", EACCES)},
         {}},
        {"malformed listing",
         [](const report_policy&) { report_malformed_listing("a.sfv"); },
         {format, format, format, format},
         {}},
        {"summary, passed", [](const report_policy& p) { report_summary(p, true); }, {}, {SUMMARY_OK, "", "", ""}},
        {"summary, failed", [](const report_policy& p) { report_summary(p, false); }, {}, {SUMMARY_ERRORS, "", "", ""}},
    };
    for (const auto& c : cases) {
        for (int level = 0; level < 5; ++level) {
            std::string shown = std::string(c.kind) + " at level " + std::to_string(level);
            captured_stream out(stdout);
            captured_stream err(stderr);
            c.write(policy_for_quiet_level(level));
            std::fflush(stdout);
            // Every level above 2 reports as 3 does.
            auto column = static_cast<std::size_t>(std::min(level, 3));
            EXPECT_EQ(err.text(), c.err[column]) << shown;
            EXPECT_EQ(out.text(), c.out[column]) << shown;
        }
    }
}

// A name longer than the column is written whole, and the space still follows.
TEST(Report, LongNamesAreWrittenWholeBeforeTheirResult)
{
    for (std::size_t length : {48, 49, 50, 300}) {
        std::string name(length, 'n');
        captured_stream err(stderr);
        report_entry_start(policy_for_quiet_level(0), name);
        EXPECT_EQ(err.text(), padded(name)) << length;
    }
}

} // namespace
