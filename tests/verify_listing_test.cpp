// verify_listing called in the test's own process: the fatal conditions
// end the call, not the process, and the runs that -i and running out of
// memory make hard.
#include "verify.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "captured_run.h"
#include "counted_opens.h"
#include "directory_entries.h"
#include "failing_allocation.h"
#include "failing_readdir.h"
#include "fatal_cases.h"
#include "kept_readings.h"
#include "out_of_memory.h"
#include "report_text.h"
#include "scratch_dir.h"
#include "scripted_reads.h"
#include "settled_directory.h"

namespace {

std::size_t open_descriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

using VerifyListing = InScratchDirectory;

// Each stops the run where it is found, with its error line, status 1 and
// no summary; the call returns with the listing closed and the working
// directory where it was.
TEST_F(VerifyListing, FatalConditionsEndTheCallWithStatusOne)
{
    for (const auto& c : fatal_cases(scratch_)) {
        for (int level : {0, 1, 2, 3}) {
            std::string expected_err = level == 0 ? banner(c.listing) + c.level0 : level == 2 ? c.level2 : c.level1;
            captured_stream out(stdout);
            captured_stream err(stderr);
            std::size_t descriptors = open_descriptors();
            int status = verify_listing(c.listing, c.work_dir, false, policy_for_quiet_level(level));
            std::string shown = c.listing + " in \"" + c.work_dir + "\" at level " + std::to_string(level);
            EXPECT_EQ(status, 1) << shown;
            EXPECT_EQ(err.text(), expected_err) << shown;
            EXPECT_EQ(out.text(), "") << shown;
            EXPECT_EQ(open_descriptors(), descriptors) << shown;
            EXPECT_EQ(std::filesystem::current_path(), path_) << shown;
        }
    }
}

// On a file system whose directories read as data, a listed directory is
// reported as one all the same, with -i (where it is looked up like a file
// that cannot be opened, and its own name is what the lookup finds) and
// without; its reading here is that of an empty file, whose checksum the
// listing does not give.
TEST_F(VerifyListing, ADirectoryThatReadsAsDataIsReportedAsADirectory)
{
    scratch_.make_dir("sub");
    scratch_.write("list.sfv", "sub 12345678\n");
    directories_read_as_data reads_as_data;
    for (bool ignore_case : {false, true}) {
        captured_stream err(stderr);
        EXPECT_EQ(verify_listing("list.sfv", "", ignore_case, policy_for_quiet_level(1)), 1) << ignore_case;
        EXPECT_EQ(err.text(), error_line("sub", EISDIR)) << ignore_case;
    }
}

// With -i, a name that is missing from an empty directory whose reading is
// kept is looked up in an index of its two entries, "." and "..", and
// matches neither: the search must end at the edge of so small an index and
// find nothing. In a child, so that a lookup that never ends fails the test
// at the time limit.
TEST_F(VerifyListing, IgnoreCaseEndsWithNotFoundInASettledEmptyDirectory)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    ::mkdir("empty", 0755);
    scratch_.write("missing.sfv", "Missing 00000000\n");
    wait_until_settled("empty");
    child_outcome outcome =
        run_in_child([] { return verify_listing("missing.sfv", "empty", true, policy_for_quiet_level(1)); },
                     std::chrono::seconds(30));
    ASSERT_TRUE(outcome.ended) << "the lookup did not end within 30 seconds";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, error_line("Missing", ENOENT));
}

// Under -i a listed name spelled as an entry gets that entry, not the case
// variant that a lookup would end with, whether the directory's reading is
// kept from before (the name is then known to be an entry without trying
// it) or the entry came after that reading. Each listed spelling is an empty
// file and every other spelling holds a byte, so any other file would fail
// its checksum.
TEST_F(VerifyListing, IgnoreCaseOpensTheListedSpellingWhereItIsAnEntry)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    ::mkdir("files", 0755);
    scratch_.write("files/other", "");
    // Listed: the spelling that comes first in directory order, so that a
    // lookup would end with the other one.
    auto make_variants = [this](const std::string& lower, const std::string& upper) {
        scratch_.write("files/" + lower, "x");
        scratch_.write("files/" + upper, "x");
        std::vector<std::string> order = directory_entries("files");
        auto at = [&order](const std::string& name) { return std::find(order.begin(), order.end(), name); };
        std::string listed = at(lower) < at(upper) ? lower : upper;
        scratch_.write("files/" + listed, "");
        return listed;
    };
    std::string early = make_variants("early.txt", "EARLY.TXT");
    scratch_.write("kept.sfv", "OTHER 00000000\n" + early + " 00000000\n");
    wait_until_settled("files");
    for (int run = 0; run < 2; ++run) {
        captured_stream err(stderr);
        EXPECT_EQ(verify_listing("kept.sfv", "files", true, policy_for_quiet_level(1)), 0) << "run " << run;
        EXPECT_EQ(err.text(), "") << "run " << run;
        // A run that gets through stays in the directory of its files.
        std::filesystem::current_path(path_);
    }
    std::string late = make_variants("late.txt", "LATE.TXT");
    scratch_.write("late.sfv", "OTHER 00000000\n" + late + " 00000000\n" + early + " 00000000\n");
    captured_stream err(stderr);
    EXPECT_EQ(verify_listing("late.sfv", "files", true, policy_for_quiet_level(1)), 0);
    EXPECT_EQ(err.text(), "");
}

// Two verifications in one process, each in a settled directory of its own
// that holds the listed file under a spelling of its own: each finds its
// file, from its own directory's reading, whatever the verification before
// it kept. The first line makes the reading, the second is answered from it.
TEST_F(VerifyListing, IgnoreCaseAnswersEachListingFromItsOwnDirectory)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    const std::pair<std::string, std::string> directories[] = {{"one", "one/Data.txt"}, {"two", "two/DATA.TXT"}};
    for (const auto& [directory, file] : directories) {
        ::mkdir(directory.c_str(), 0755);
        scratch_.write(file, "");
    }
    scratch_.write("data.sfv", "data.txt 00000000\ndata.TXT 00000000\n");
    for (const auto& [directory, file] : directories) {
        wait_until_settled(directory);
    }
    for (const auto& [directory, file] : directories) {
        captured_stream err(stderr);
        EXPECT_EQ(verify_listing("data.sfv", directory, true, policy_for_quiet_level(1)), 0) << "in " << directory;
        EXPECT_EQ(err.text(), "") << "in " << directory;
        std::filesystem::current_path(path_);
    }
}

// Once a settled directory's reading is kept, a listed name that is spelled
// as none of its entries is not tried as listed: the entry found is opened
// at once, and a name that matches nothing is opened once, for the error
// that it reports. The first lookup, which makes the reading, comes after
// an open of the listed name, as every lookup did before.
TEST_F(VerifyListing, IgnoreCaseInASettledDirectoryOpensNoListedNameThatIsNoEntry)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    ::mkdir("files", 0755);
    for (const char* name : {"alpha.txt", "beta.txt", "Gamma.txt"}) {
        scratch_.write(std::string("files/") + name, "");
    }
    scratch_.write("case.sfv", "ALPHA.TXT 00000000\nBETA.TXT 00000000\nMISSING 00000000\ngamma.TXT 00000000\n");
    wait_until_settled("files");
    struct watched {
        std::string path;
        open_counts opens;
    };
    const std::vector<watched> paths = {
        {"ALPHA.TXT", {0, 1}}, {"alpha.txt", {1, 0}}, {"BETA.TXT", {0, 0}}, {"beta.txt", {1, 0}},
        {"gamma.TXT", {0, 0}}, {"Gamma.txt", {1, 0}}, {"MISSING", {0, 1}},
    };
    std::vector<std::string> watched_paths;
    watched_paths.reserve(paths.size());
    for (const watched& w : paths) {
        watched_paths.push_back(w.path);
    }
    watch_opens_of(watched_paths);
    captured_stream err(stderr);
    EXPECT_EQ(verify_listing("case.sfv", "files", true, policy_for_quiet_level(1)), 1);
    EXPECT_EQ(err.text(), error_line("MISSING", ENOENT));
    for (const watched& w : paths) {
        open_counts counts = watched_opens(w.path);
        EXPECT_EQ(counts.succeeded, w.opens.succeeded) << "opens of " << w.path;
        EXPECT_EQ(counts.failed, w.opens.failed) << "failed opens of " << w.path;
    }
}

// A listed spelling that is no entry is not tried as listed either where
// the settled directory holds several case variants of it: the one that a
// lookup ends with, the last in directory order, is opened at once, and no
// other.
TEST_F(VerifyListing, IgnoreCaseOpensNoListedNameThatIsNoEntryAmongCaseVariants)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    ::mkdir("files", 0755);
    scratch_.write("files/other", "");
    const std::pair<std::string, std::vector<std::string>> listed_variants[] = {
        {"two.txt", {"Two.txt", "TWO.TXT"}},
        {"three.txt", {"Three.txt", "THREE.TXT", "three.TXT"}},
    };
    std::string listing = "OTHER 00000000\n";
    for (const auto& [listed, variants] : listed_variants) {
        for (const std::string& variant : variants) {
            scratch_.write("files/" + variant, "");
        }
        listing += listed + " 00000000\n";
    }
    scratch_.write("variants.sfv", listing);
    wait_until_settled("files");
    std::vector<std::string> order = directory_entries("files");
    std::vector<std::string> watched_paths;
    for (const auto& [listed, variants] : listed_variants) {
        watched_paths.push_back(listed);
        watched_paths.insert(watched_paths.end(), variants.begin(), variants.end());
    }
    watch_opens_of(watched_paths);
    captured_stream err(stderr);
    EXPECT_EQ(verify_listing("variants.sfv", "files", true, policy_for_quiet_level(1)), 0);
    EXPECT_EQ(err.text(), "");
    for (const auto& [listed, variants] : listed_variants) {
        open_counts listed_opens = watched_opens(listed);
        EXPECT_EQ(listed_opens.succeeded + listed_opens.failed, 0U) << "opens of " << listed;
        auto last = std::find_first_of(order.rbegin(), order.rend(), variants.begin(), variants.end());
        for (const std::string& variant : variants) {
            open_counts counts = watched_opens(variant);
            EXPECT_EQ(counts.succeeded, variant == *last ? 1U : 0U) << "opens of " << variant << " for " << listed;
            EXPECT_EQ(counts.failed, 0U) << "failed opens of " << variant;
        }
    }
}

// Two recoveries in one run, as a cap on memory makes them: the -i index
// finds no memory and is given up, then a line of the listing finds none,
// which ends the run as a listing that cannot be read. The second needs a
// reserve set aside anew after the first was spent. In a child, where
// running out of memory ends the process.
TEST_F(VerifyListing, RecoversTwiceFromRunningOutOfMemoryInOneRun)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    ::mkdir("many", 0755);
    for (int number = 0; number < 2000; ++number) {
        scratch_.write("many/entry_" + std::to_string(number) + std::string(80, 'x'), "");
    }
    scratch_.write("two.sfv", "MISSING 00000000\n" + std::string(100'000, 'a') + " 00000000\n");
    wait_until_settled("many");
    child_outcome outcome = run_in_child(
        [] {
            std::size_t one_reading = directory_entries("many").size() + 1;
            end_run_when_memory_runs_out();
            failing_allocations_from large(4096);
            std::size_t before = readdir_calls();
            int status = verify_listing("two.sfv", "many", true, policy_for_quiet_level(1));
            // Only an index given up makes the lookup read the directory a
            // second time, as a scan.
            if (readdir_calls() - before != 2 * one_reading) {
                std::fputs("no memory ran out for the index\n", stderr);
            }
            return status;
        },
        std::chrono::seconds(60));
    ASSERT_TRUE(outcome.ended) << "the run did not end within 60 seconds";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, error_line("MISSING", ENOENT) + error_line("two.sfv", ENOMEM));
    EXPECT_EQ(outcome.out, "");
}

} // namespace
