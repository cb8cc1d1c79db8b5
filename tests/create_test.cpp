// Creation of listings, compared byte for byte apart from the header's clock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "listing_expect.h"
#include "report_text.h"
#include "run_tallix.h"

namespace {

class Create : public ::testing::Test {
protected:
    // Runs a creation in the scratch directory; the listing's rest after the
    // first header line lands in listing_rest.
    run_result create(const std::vector<std::string>& arguments, bool unprivileged = false,
                      stream_setup err = stream_setup::capture)
    {
        run_request request = tallix_request(arguments, dir.path());
        request.unprivileged = unprivileged;
        request.err = err;
        std::time_t before = std::time(nullptr);
        run_result result = run_tallix(request);
        listing_rest = after_timed_header(result.out, before, std::time(nullptr));
        return result;
    }

    scratch_dir dir;
    std::string listing_rest;
};

TEST_F(Create, WritesHeaderCommentsAndEntriesInOperandOrder)
{
    std::string nine = set_local_mtime(dir.write("nine.txt", "123456789"), 2004, 1, 5, 9, 5, 33);
    std::string empty = set_local_mtime(dir.write("empty", ""), 2019, 12, 31, 23, 59, 58);
    std::string nested =
        set_local_mtime(dir.write("sub dir/my file.bin", std::string(20000, 'a')), 2010, 7, 17, 0, 0, 0);

    run_result result = create({"nine.txt", "empty", "sub dir/my file.bin", "nine.txt"});

    EXPECT_EQ(listing_rest, HEADER_LINE_2 +
                                ";\n"
                                ";            9  " +
                                nine +
                                " nine.txt\n"
                                ";            0  " +
                                empty +
                                " empty\n"
                                ";        20000  " +
                                nested +
                                " sub dir/my file.bin\n"
                                ";            9  " +
                                nine +
                                " nine.txt\n"
                                "nine.txt CBF43926\n"
                                "empty 00000000\n"
                                "sub dir/my file.bin CABD8731\n"
                                "nine.txt CBF43926\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(Create, MissingFileGetsErrorLineAndNoLines)
{
    run_result result = create({"missing.bin"});
    EXPECT_EQ(listing_rest, HEADER_LINE_2 + ";\n");
    EXPECT_EQ(result.err, error_line("missing.bin", ENOENT));
    EXPECT_EQ(result.status, 1);
}

// On one stream the lines come in the order they were written: standard
// output goes out line by line, not when the run ends.
TEST_F(Create, ErrorLinesKeepTheirPlaceAmongListingLines)
{
    std::string good = set_local_mtime(dir.write("good", "123456789"), 2005, 5, 6, 7, 8, 9);
    run_result result = create({"good", "missing", "good"}, false, stream_setup::same_as_out);
    EXPECT_EQ(listing_rest, HEADER_LINE_2 + ";\n;            9  " + good + " good\n;            9  " + good +
                                " good\ngood CBF43926\n" + error_line("missing", ENOENT) + "good CBF43926\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 1);
}

// A symlink is described by what it points to; one that points nowhere has
// no status and gets no comment line.
TEST_F(Create, SymlinkOperandsShowTheirTargets)
{
    std::string target = set_local_mtime(dir.write("target", "123456789"), 2006, 7, 8, 9, 10, 11);
    ASSERT_EQ(::symlink("target", (dir.path() + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir.path() + "/dangling").c_str()), 0);

    run_result result = create({"link", "dangling"});

    EXPECT_EQ(listing_rest, HEADER_LINE_2 + ";\n;            9  " + target + " link\nlink CBF43926\n");
    EXPECT_EQ(result.err, error_line("dangling", ENOENT));
    EXPECT_EQ(result.status, 1);
}

// Each failure is reported and the run goes on with the next name.
TEST_F(Create, FilesThatCannotBeReadAreReportedAndSkipped)
{
    std::string ok = set_local_mtime(dir.write("ok", "123456789"), 2020, 2, 29, 12, 0, 1);
    std::string locked_path = dir.write("locked", "secret");
    std::string locked = set_local_mtime(locked_path, 2021, 6, 1, 8, 30, 0);
    ::chmod(locked_path.c_str(), 0);
    std::string hidden_dir = dir.make_dir("hidden");
    dir.write("hidden/inside", "x");
    ::chmod(hidden_dir.c_str(), 0);
    std::string subdir_path = dir.make_dir("subdir");
    std::string subdir = set_local_mtime(subdir_path, 2022, 3, 4, 5, 6, 7);
    struct stat subdir_status {};
    ::stat(subdir_path.c_str(), &subdir_status);

    run_result result = create({"locked", "ok", "hidden/inside", "subdir", "gone", "ok"}, true);

    char subdir_size[16];
    std::snprintf(subdir_size, sizeof subdir_size, "%13lld", static_cast<long long>(subdir_status.st_size));
    EXPECT_EQ(listing_rest, HEADER_LINE_2 +
                                ";\n"
                                ";            6  " +
                                locked +
                                " locked\n"
                                ";            9  " +
                                ok +
                                " ok\n"
                                ";" +
                                subdir_size + "  " + subdir +
                                " subdir\n"
                                ";            9  " +
                                ok +
                                " ok\n"
                                "ok CBF43926\n"
                                "ok CBF43926\n");
    EXPECT_EQ(result.err, error_line("locked", EACCES) + error_line("hidden/inside", EACCES) +
                              error_line("subdir", EISDIR) + error_line("gone", ENOENT));
    EXPECT_EQ(result.status, 1);
}

TEST_F(Create, ReadErrorGetsCommentLineButNoEntry)
{
    dir.write("ok", "");
    run_result result = create({"/proc/self/mem", "ok"});
    // The comment line shows the size and time that /proc gives; only its
    // frame is fixed.
    std::string comment_start = HEADER_LINE_2 + ";\n;            0  ";
    EXPECT_EQ(listing_rest.compare(0, comment_start.size(), comment_start), 0) << listing_rest;
    std::string tail = " /proc/self/mem\n;            0  ";
    EXPECT_NE(listing_rest.find(tail), std::string::npos) << listing_rest;
    EXPECT_TRUE(listing_rest.ends_with(" ok\nok 00000000\n")) << listing_rest;
    EXPECT_EQ(result.err, error_line("/proc/self/mem", EIO));
    EXPECT_EQ(result.status, 1);
}

// A sparse file of five billion bytes, more than a 32-bit size or offset
// holds, last modified after 2038, later than a 32-bit time_t reaches: it is
// listed whole, with its time and checksum, and the listing verifies.
TEST_F(Create, FilesOverFourGibibytesAndTimesAfter2038AreListedAndVerify)
{
    constexpr off_t FIVE_BILLION = 5'000'000'000;
    std::string big = dir.write("big", "");
    ASSERT_EQ(::truncate(big.c_str(), FIVE_BILLION), 0);
    std::string when = set_local_mtime(big, 2040, 2, 29, 1, 2, 3);

    run_result result = create({"big"});

    // 5C316F50 is the CRC-32 of five billion zero bytes, as zlib and RHash
    // compute it.
    EXPECT_EQ(listing_rest, HEADER_LINE_2 + ";\n;   5000000000  " + when + " big\nbig 5C316F50\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);

    dir.write("big.sfv", result.out);
    run_result verified = run_tallix({"-q", "-f", "big.sfv"}, dir.path());
    EXPECT_EQ(verified.err, "");
    EXPECT_EQ(verified.status, 0);
}

// A file system such as tmpfs keeps any 64-bit time, so a file may carry a
// year that tm_year's int cannot hold once 1900 is added, or one beyond what
// the calendar conversion counts at all. The first is printed in full; the
// second leaves the file without a comment line, like a file whose status
// cannot be read, and the file is still listed.
TEST_F(Create, TimesAtTheEndsOfTheCalendar)
{
    std::string shm_pattern = "/dev/shm/tallix-test-XXXXXX";
    if (::mkdtemp(shm_pattern.data()) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to hold times that other file systems clamp";
    }
    const std::string far = shm_pattern + "/far";
    const std::string beyond = shm_pattern + "/beyond";
    std::ofstream(far) << "123456789";
    std::ofstream(beyond) << "123456789";
    std::string when = set_local_mtime(far, 2'147'485'000, 6, 15, 12, 0, 0);
    const timespec end_of_time[2] = {{INT64_MAX, 0}, {INT64_MAX, 0}};
    struct stat status {};
    bool kept = ::utimensat(AT_FDCWD, beyond.c_str(), end_of_time, 0) == 0 && ::stat(beyond.c_str(), &status) == 0 &&
                status.st_mtime == INT64_MAX;

    run_result result = create({far, beyond});
    std::filesystem::remove_all(shm_pattern);
    if (!kept) {
        GTEST_SKIP() << "/dev/shm does not keep a time of 2^63 - 1 seconds";
    }

    EXPECT_EQ(listing_rest, HEADER_LINE_2 + ";\n;            9  " + when + " " + far + "\n" + far + " CBF43926\n" +
                                beyond + " CBF43926\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST_F(Create, ListingThatCannotBeWrittenFails)
{
    dir.write("a", "123456789");
    struct write_case {
        stream_setup out;
        std::string error;
    };
    const write_case cases[] = {
        {stream_setup::dev_full, "tallix: write error: No space left on device\n"},
        {stream_setup::closed, "tallix: write error: Bad file descriptor\n"},
    };
    for (const auto& c : cases) {
        run_request request;
        request.argv = {"tallix", "a", "missing"};
        request.work_dir = dir.path();
        request.out = c.out;
        run_result result = run_tallix(request);
        EXPECT_EQ(result.err, error_line("missing", ENOENT) + c.error);
        EXPECT_EQ(result.status, 1);
    }
}

// With nowhere to report, the status must still tell what happened.
TEST_F(Create, StatusTellsTheTruthWithoutStandardError)
{
    dir.write("a", "123456789");
    struct silent_case {
        std::vector<std::string> names;
        stream_setup out;
        std::string entries; // what follows the comment line of "a", when captured
        int status;
    };
    const silent_case cases[] = {
        {{"a"}, stream_setup::capture, "a CBF43926\n", 0},
        {{"a", "missing"}, stream_setup::capture, "a CBF43926\n", 1},
        {{"a"}, stream_setup::closed, "", 1},
        {{"a"}, stream_setup::dev_full, "", 1},
    };
    for (const auto& c : cases) {
        for (stream_setup err : {stream_setup::closed, stream_setup::dev_full}) {
            run_request request;
            request.argv = {"tallix"};
            request.argv.insert(request.argv.end(), c.names.begin(), c.names.end());
            request.work_dir = dir.path();
            request.out = c.out;
            request.err = err;
            run_result result = run_tallix(request);
            std::string shown = c.names.back() + (err == stream_setup::closed ? ", stderr closed" : ", stderr full");
            if (c.out == stream_setup::capture) {
                EXPECT_TRUE(result.out.ends_with(" a\n" + c.entries)) << shown << ": " << result.out;
            }
            EXPECT_EQ(result.status, c.status) << shown;
        }
    }
}

struct refusal_case {
    std::string name;
    std::string reason; // empty when the name is listed
};

// A name that a listing cannot hold gets no line; it is refused where its
// entry line would have been, and the listing verifies as what it holds:
// no entry is injected, none is lost to a comment, and the "./" form of a
// refused name is listed and checked.
TEST_F(Create, NamesThatAListingCannotHoldAreRefused)
{
    const std::string line_feed = "cannot be listed: it holds a line feed";
    const std::string comment = "cannot be listed: a leading \";\" reads as a comment; prefix it with ./";
    const std::string blank = "cannot be listed: a leading carriage return reads as a blank line; prefix it with ./";
    const refusal_case cases[] = {
        {"\nstart", line_feed}, {"mid\ndle", line_feed}, {"end\n", line_feed}, {"x\nother.bin 8CDC1683\n;y", line_feed},
        {";semi", comment},     {"\rcr", blank},         {"./;semi", ""},      {"./\rcr", ""},
    };
    std::string good = set_local_mtime(dir.write("good", "123456789"), 2024, 2, 29, 23, 59, 59);
    // Listed with the checksum it has, it would be found changed.
    dir.write("other.bin", "not what the injected line says");
    std::string good_comment = ";            9  " + good + " good\n";
    for (const auto& c : cases) {
        std::string when = set_local_mtime(dir.write(c.name, "123456789"), 2025, 3, 1, 0, 0, 1);
        std::string shown = ::testing::PrintToString(c.name);

        // The refusal is the run's only failure, so the status is its alone.
        run_result created = create({"good", c.name, "good"});
        // Either the name has both its lines or it has none and is refused.
        bool listed = c.reason.empty();
        std::string comments = good_comment;
        std::string entries = "good CBF43926\n";
        std::string errors;
        if (listed) {
            comments.append(";            9  ").append(when).append(" ").append(c.name).append("\n");
            entries.append(c.name).append(" CBF43926\n");
        } else {
            errors.append("tallix: ").append(c.name).append(": ").append(c.reason).append("\n");
        }
        std::string listing = HEADER_LINE_2;
        listing.append(";\n").append(comments).append(good_comment).append(entries).append("good CBF43926\n");
        EXPECT_EQ(listing_rest, listing) << shown;
        EXPECT_EQ(created.err, errors) << shown;
        EXPECT_EQ(created.status, listed ? 0 : 1) << shown;

        dir.write("made.sfv", created.out);
        dir.write(c.name, "changed since");
        run_result verified = run_tallix({"-f", "made.sfv"}, dir.path());
        std::string report = banner("made.sfv").append(padded("good")).append("OK\n");
        if (listed) {
            report.append(padded(c.name)).append("different CRC\n");
        }
        EXPECT_EQ(verified.err, report.append(padded("good")).append("OK\n")) << shown;
        EXPECT_EQ(verified.out, listed ? SUMMARY_ERRORS : SUMMARY_OK) << shown;
        EXPECT_EQ(verified.status, listed ? 1 : 0) << shown;
    }
}

} // namespace
