// The command line as a whole: diagnostics, the usage text and which mode runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "listing_expect.h"
#include "memory_cap.h"
#include "mounted_file_system.h"
#include "report_text.h"
#include "run_tallix.h"
#include "time_zone_rule.h"

namespace {

struct usage_case {
    std::vector<std::string> argv;
    std::string diagnostic; // the line before the usage text, if any
};

TEST(CommandLine, BadCommandLinesGiveDiagnosticAndUsage)
{
    const usage_case cases[] = {
        {{}, ""},
        {{"tallix"}, ""},
        {{"tallix", "-qq"}, ""},
        {{"tallix", "-i", "-v", "-C", "dir"}, ""},
        {{"tallix", "--"}, ""},
        {{"tallix", "-x"}, "tallix: illegal option -- x\n"},
        {{"tallix", "-qq", "-x"}, "tallix: illegal option -- x\n"},
        {{"tallix", "-x", "a.bin"}, "tallix: illegal option -- x\n"},
        {{"tallix", "-f", "list.sfv", "-?"}, "tallix: illegal option -- ?\n"},
        {{"tallix", "-q:"}, "tallix: illegal option -- :\n"},
        {{"/usr/local/bin/tallix", "--help"}, "/usr/local/bin/tallix: illegal option -- -\n"},
        {{"", "-x"}, ": illegal option -- x\n"},
        {{"sfv", "-C"}, "sfv: option requires an argument -- C\n"},
        {{"tallix", "-qif"}, "tallix: option requires an argument -- f\n"},
        {{"tallix", "-x", "-C"}, "tallix: illegal option -- x\n"},
        {{"tallix", "-x", "-q"}, "tallix: illegal option -- x\n"},
        {{"tallix", "-q", "---"}, "tallix: illegal option -- -\n"},
        {{"tallix", "-qf"}, "tallix: option requires an argument -- f\n"},
        {{"tallix", "-q"}, ""},
        {{"tallix", "-qv", "-vq"}, ""},
        // "--" is -C's value, so -q is read as an option, not listed.
        {{"tallix", "-C", "--", "-q"}, ""},
    };
    for (const auto& c : cases) {
        run_request request;
        request.argv = c.argv;
        run_result result = run_tallix(request);
        std::string shown = c.argv.empty() ? "(none)" : c.argv.back();
        EXPECT_EQ(result.err, c.diagnostic + USAGE_TEXT) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_EQ(result.status, 1) << shown;
    }
}

// Runs a creation and returns the entry names it lists, one a line.
std::string listed_entries(const std::vector<std::string>& arguments, const std::string& work_dir)
{
    run_result result = run_tallix(arguments, work_dir);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string entries;
    std::size_t start = 0;
    while (start < result.out.size()) {
        std::size_t end = result.out.find('\n', start);
        std::string line = result.out.substr(start, end - start);
        if (line[0] != ';') {
            entries += line.substr(0, line.rfind(' ')) + "\n";
        }
        start = end + 1;
    }
    return entries;
}

TEST(CommandLine, OperandsAfterOptionsAreNamesToList)
{
    scratch_dir dir;
    for (const char* name : {"a.bin", "-q", "-", "list.sfv", "x"}) {
        dir.write(name, "x");
    }
    struct operand_case {
        std::vector<std::string> arguments;
        std::string entries;
    };
    const operand_case cases[] = {
        {{"a.bin"}, "a.bin\n"},
        {{"-iq", "a.bin"}, "a.bin\n"}, // letters grouped, then the first operand
        {{"a.bin", "-q"}, "a.bin\n-q\n"},
        {{"--", "-q"}, "-q\n"},
        {{"-", "-q"}, "-\n-q\n"},
        {{"-Cf", "list.sfv"}, "list.sfv\n"},
        {{"-iCf", "x"}, "x\n"}, // -C takes the rest of its argument, "f"
        {{"-i", "-C", "nowhere", "-qqq", "a.bin"}, "a.bin\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listed_entries(c.arguments, dir.path()), c.entries) << c.arguments.front();
    }
}

// A value is the rest of its argument or else the whole next argument,
// whatever that holds; options after the listing are read too, and
// operands after the options are left alone.
TEST(CommandLine, OptionValuesComeFromTheSameOrTheNextArgument)
{
    scratch_dir dir;
    dir.write("dir/a.bin", "x");
    dir.write("x.sfv", "a.bin 8CDC1683\n");
    dir.write("-q", "x");
    struct verify_case {
        std::vector<std::string> arguments;
        expected_run expected;
    };
    const std::string found = banner("x.sfv") + padded("a.bin") + "OK\n";
    const verify_case cases[] = {
        {{"-Cdir", "-fx.sfv"}, {found, SUMMARY_OK, 0}},
        {{"-C", "dir", "-f", "x.sfv", "b"}, {found, SUMMARY_OK, 0}},
        {{"-f", "-q"}, {banner("-q") + "tallix: -q: incorrect sfv file format\n", "", 1}},
        {{"-qf", ""}, {error_line("", ENOENT), "", 1}},
    };
    for (const auto& c : cases) {
        expect_result(run_tallix(c.arguments, dir.path()), c.expected, ::testing::PrintToString(c.arguments));
    }
}

constexpr std::size_t PAGE = 4096;

// A run of tallix under a cap on its address space (none for 0), its
// first header line checked and left out of standard output when it
// creates a listing.
run_result run_capped(const std::vector<std::string>& arguments, const std::string& work_dir, std::size_t cap)
{
    run_request request;
    request.argv = {"tallix"};
    request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
    request.work_dir = work_dir;
    request.address_space = cap;
    std::time_t before = std::time(nullptr);
    run_result result = run_tallix(request);
    bool creates = std::find(arguments.begin(), arguments.end(), "-f") == arguments.end();
    if (creates && !result.out.empty()) {
        result.out = after_timed_header(result.out, before, std::time(nullptr));
    }
    return result;
}

// err without the error lines at its end that say memory ran out (one for
// the failure, and one more where it was first caught and reported), or
// nothing when it ends in no such line.
std::optional<std::string> before_out_of_memory_lines(std::string err)
{
    const std::string text = std::string(std::strerror(ENOMEM)) + "\n";
    if (!err.ends_with(text)) {
        return std::nullopt;
    }
    while (err.ends_with(text)) {
        std::size_t start = err.rfind("tallix: ", err.size() - text.size());
        if (start == std::string::npos) {
            return std::nullopt;
        }
        err.resize(start);
    }
    return err;
}

// The least cap on the address space, a multiple of a page, under which
// tallix itself runs with these arguments. Below it the kernel cannot start
// the program (a signal before its first instruction) or the dynamic loader
// fails (status 127, with its own message); tallix's own statuses are 0 and
// 1. What the kernel and the loader need grows with the arguments and the
// environment, so each run's cap is found for that run.
std::optional<std::size_t> least_cap_for(const std::vector<std::string>& arguments, const std::string& work_dir)
{
    return least_cap(
        [&](std::size_t cap) {
            int status = run_capped(arguments, work_dir, cap).status;
            return status == 0 || status == 1;
        },
        PAGE);
}

enum class capped_outcome {
    whole,         // status 0 and the whole output
    out_of_memory, // status 1, an error line that memory ran out, and the output as far as it got
    not_started,   // the dynamic loader's failure, before tallix's first instruction
    wrong,         // anything else: a signal, an abort, output cut short without a word
};

capped_outcome judge_capped_run(const run_result& result, const run_result& whole)
{
    if (result.status == 0 && result.out == whole.out && result.err == whole.err) {
        return capped_outcome::whole;
    }
    // The kernel places the top of the stack at a random offset, so the
    // arguments and the environment take one page more in some runs than in
    // others, and at the least cap the loader may fail where it did not
    // before: with its own message and status 127, a status that tallix
    // never exits with.
    if (result.status == 127) {
        return capped_outcome::not_started;
    }
    std::optional<std::string> err_before = before_out_of_memory_lines(result.err);
    // A listing line that cannot be stored is a listing that cannot be read
    // to its end, which the summary says.
    bool out_begun = whole.out.starts_with(result.out) || SUMMARY_ERRORS.starts_with(result.out);
    if (result.status == 1 && err_before && whole.err.starts_with(*err_before) && out_begun) {
        return capped_outcome::out_of_memory;
    }
    return capped_outcome::wrong;
}

std::string shown_capped_run(const run_result& result, std::size_t cap, std::size_t least)
{
    return "under a cap of " + std::to_string(cap / PAGE) + " pages, " + std::to_string((cap - least) / PAGE) +
           " above the least: status " + std::to_string(result.status) + ", standard output " +
           ::testing::PrintToString(result.out.substr(0, 200)) + ", standard error " +
           ::testing::PrintToString(result.err.substr(0, 200));
}

// Memory can run out at any allocation of a run, the first ones included,
// and wherever it does the run must end as a failure that says so: never
// in an abort, never cut short without a word. From the least cap on the
// address space under which tallix runs with the run's arguments, page by
// page over the next mebibyte, each run of creation and verification at
// quiet levels 0 and 1 ends with status 0 and its whole output, or with
// status 1, an error line that memory ran out, and as much of its output as
// it got to before.
TEST(CommandLine, EveryCapOnMemoryGivesTheWholeOutputOrAnErrorLine)
{
    if (std::string why = why_memory_caps_cannot_bind(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The time zone as a rule without a file, so that a run too short of
    // memory to load one shows the same times as the others.
    time_zone_rule utc("UTC0");
    scratch_dir dir;
    // Long enough that each copy of the name needs memory of its own.
    const std::string long_name = "a_name_longer_than_fifteen_bytes.txt";
    dir.write("one", "hi");
    dir.write(long_name, "123456789");
    dir.write("list.sfv", "one D8932AAC\n" + long_name + " CBF43926\n");

    const std::vector<std::vector<std::string>> runs = {
        {"one", long_name}, {"-q", "one", long_name}, {"-f", "list.sfv"}, {"-q", "-f", "list.sfv"}};
    for (const auto& arguments : runs) {
        std::string shown = ::testing::PrintToString(arguments);
        run_result whole = run_capped(arguments, dir.path(), 0);
        ASSERT_EQ(whole.status, 0) << shown << ": " << whole.err;
        std::optional<std::size_t> least = least_cap_for(arguments, dir.path());
        ASSERT_TRUE(least) << shown << ": tallix does not run under a cap of 256 MiB";
        int completed = 0;
        int failed = 0;
        bool wrong = false;
        for (std::size_t cap = *least; cap < *least + (std::size_t{1} << 20) && !wrong; cap += PAGE) {
            run_result result = run_capped(arguments, dir.path(), cap);
            switch (judge_capped_run(result, whole)) {
            case capped_outcome::whole:
                ++completed;
                break;
            case capped_outcome::out_of_memory:
                ++failed;
                break;
            case capped_outcome::not_started:
                break;
            case capped_outcome::wrong:
                wrong = true;
                ADD_FAILURE() << shown << " " << shown_capped_run(result, cap, *least);
                break;
            }
        }
        // The band spans both outcomes, so both paths were taken.
        EXPECT_TRUE(wrong || completed > 0) << shown << ": no cap gave the whole output";
        EXPECT_TRUE(wrong || failed > 0) << shown << ": no cap ran out of memory";
    }
}

// So many operands that their pointers alone fill the stack that the kernel
// maps for a program, so that every frame deeper than the one main started
// in grows it; once the heap has taken the last of a cap, the stack cannot
// grow. From the run's least cap, page by page, up to the first cap that
// gives the whole listing, each run ends with its whole output or with an
// error line that memory ran out, never by a signal.
TEST(CommandLine, EveryCapOnMemoryWithManyOperandsGivesTheWholeOutputOrAnErrorLine)
{
    if (std::string why = why_memory_caps_cannot_bind(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    time_zone_rule utc("UTC0");
    scratch_dir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 20'000; ++i) {
        std::string number = std::to_string(100'000 + i);
        names.push_back("f" + number + "_padding_to_forty_bytes_xxxx.dat");
        dir.write(names.back(), "");
    }
    run_result whole = run_capped(names, dir.path(), 0);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::optional<std::size_t> least = least_cap_for(names, dir.path());
    ASSERT_TRUE(least) << "tallix does not run under a cap of 256 MiB";
    int failed = 0;
    // Far more than the whole listing can take, so that the loop ends.
    const std::size_t most = *least + (std::size_t{64} << 20);
    for (std::size_t cap = *least; cap < most; cap += PAGE) {
        run_result result = run_capped(names, dir.path(), cap);
        capped_outcome outcome = judge_capped_run(result, whole);
        if (outcome == capped_outcome::wrong) {
            ADD_FAILURE() << shown_capped_run(result, cap, *least);
            return;
        }
        if (outcome == capped_outcome::whole) {
            EXPECT_GT(failed, 0) << "the least cap gave the whole output";
            return;
        }
        failed += outcome == capped_outcome::out_of_memory ? 1 : 0;
    }
    ADD_FAILURE() << "no cap gave the whole output";
}

// Some file systems (NFS, some FUSE ones) report a write that they could not
// keep only when the file is closed. That is a failed write like any other:
// creation fails, and verification's status stays its verdict on the files.
// Where the writes fail too, and with another error than the close, the
// error reported is the first one.
TEST(CommandLine, OutputThatFailsAtCloseIsAWriteError)
{
    scratch_dir dir;
    dir.write("good", "123456789");
    dir.write("pass.sfv", "good CBF43926\n");
    dir.write("fail.sfv", "good 00000000\n");
    std::string out_dir = dir.make_dir("out");
    mounted_file_system fails_at_close(out_dir);
    if (!fails_at_close.mounted()) {
        GTEST_SKIP() << fails_at_close.why_not();
    }
    struct close_case {
        std::vector<std::string> argv;
        std::string err_before; // what comes before the write error
        std::string out_end;    // how what reached the file ends
        int status;
    };
    const close_case cases[] = {
        {{"tallix", "good"}, "", "\ngood CBF43926\n", 1},
        {{"tallix", "-f", "pass.sfv"}, banner("pass.sfv") + padded("good") + "OK\n", SUMMARY_OK, 0},
        {{"tallix", "-f", "fail.sfv"}, banner("fail.sfv") + padded("good") + "different CRC\n", SUMMARY_ERRORS, 1},
    };
    // The writes to close-fails reach the file; none to write-fails does,
    // and its close fails with ENOSPC. Both report their first failure.
    struct output_file {
        std::string name;
        bool written;
    };
    const output_file outputs[] = {{"close-fails", true}, {"write-fails", false}};
    const std::string write_error = "tallix: write error: " + std::string(std::strerror(EIO)) + "\n";
    for (const auto& output : outputs) {
        for (const auto& c : cases) {
            run_request request;
            request.argv = c.argv;
            request.work_dir = dir.path();
            request.out = stream_setup::file;
            request.out_file = out_dir + "/" + output.name;
            run_result result = run_tallix(request);
            std::string shown = ::testing::PrintToString(c.argv) + " to " + output.name;
            EXPECT_EQ(result.err, c.err_before + write_error) << shown;
            EXPECT_EQ(result.status, c.status) << shown;
            EXPECT_EQ(read_file(request.out_file).ends_with(c.out_end), output.written) << shown;
        }
    }
}

} // namespace
