// Verification of listings, compared byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "directory_entries.h"
#include "emulator.h"
#include "fatal_cases.h"
#include "memory_cap.h"
#include "mounted_file_system.h"
#include "reference_crc32.h"
#include "report_text.h"
#include "run_tallix.h"
#include "settled_directory.h"

namespace {

// The checksum of text as a listing writes it.
std::string crc_of(const std::string& text)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08lX",
                  static_cast<unsigned long>(
                      reference_crc32({reinterpret_cast<const unsigned char*>(text.data()), text.size()})));
    return digits;
}

class Verify : public ::testing::Test {
protected:
    run_result verify(const std::vector<std::string>& arguments, bool unprivileged = false,
                      const std::string& work_dir = "")
    {
        run_request request = tallix_request(arguments, dir.path());
        if (!work_dir.empty()) {
            request.work_dir = work_dir;
        }
        request.unprivileged = unprivileged;
        return run_tallix(request);
    }

    void expect_run(const std::vector<std::string>& arguments, const expected_run& expected, bool unprivileged = false,
                    const std::string& work_dir = "")
    {
        std::string shown;
        for (const auto& argument : arguments) {
            shown += argument + " ";
        }
        expect_result(verify(arguments, unprivileged, work_dir), expected, shown);
    }

    scratch_dir dir;
};

TEST_F(Verify, EachQuietLevelReportsWhatItShould)
{
    dir.write("good", "123456789");
    dir.write("bad", "x");
    dir.write("check.sfv", "; made by hand\n"
                           "good CBF43926\n"
                           "bad 00000000\n"
                           "missing 12345678\n");
    std::string level0 = banner("check.sfv") + padded("good") + "OK\n" + padded("bad") + "different CRC\n" +
                         padded("missing") + text_of(ENOENT);
    std::string level1 = "tallix: bad: Has a different CRC\n" + error_line("missing", ENOENT);

    expect_run({"-f", "check.sfv"}, {level0, SUMMARY_ERRORS, 1});
    expect_run({"-qv", "-f", "check.sfv"}, {level0, SUMMARY_ERRORS, 1});
    expect_run({"-qqv", "-f", "check.sfv"}, {level0, SUMMARY_ERRORS, 1});
    expect_run({"-q", "-f", "check.sfv"}, {level1, "", 1});
    expect_run({"-qq", "-f", "check.sfv"}, {"", "", 1});
    expect_run({"-qqq", "-f", "check.sfv"}, {"", "", 1});
}

TEST_F(Verify, ListingWhereEverythingMatchesPasses)
{
    dir.write("good", "123456789");
    dir.write("empty", "");
    dir.write("all.sfv", "good CBF43926\nempty 00000000\n");
    dir.write("comments.sfv", "; nothing but comments\n;\n");
    dir.write("empty.sfv", "");

    expect_run({"-f", "all.sfv", "ignored", "operands"},
               {banner("all.sfv") + padded("good") + "OK\n" + padded("empty") + "OK\n", SUMMARY_OK, 0});
    expect_run({"-q", "-f", "all.sfv"}, {"", "", 0});
    expect_run({"-f", "comments.sfv"}, {banner("comments.sfv"), SUMMARY_OK, 0});
    expect_run({"-f", "empty.sfv"}, {banner("empty.sfv"), SUMMARY_OK, 0});
}

// Windows line ends, a last line without a line feed, NUL bytes, a checksum
// without digits for an empty file, and a leading space in a name.
TEST_F(Verify, ReadsListingsFromOtherTools)
{
    dir.write("good", "123456789");
    dir.write("empty", "");
    dir.write(" spaced", "123456789");
    dir.write("windows.sfv", "; header\r\n\r\ngood cbf43926\r\nempty zz\r\n spaced CBF43926");
    dir.write("nul.sfv", std::string("good CBF43926\0garbage\nempty 0\0 x\n", 33));

    expect_run({"-q", "-f", "windows.sfv"}, {"", "", 0});
    expect_run({"-f", "nul.sfv"},
               {banner("nul.sfv") + padded("good") + "OK\n" + padded("empty") + "OK\n", SUMMARY_OK, 0});
}

TEST_F(Verify, ByteOrderMarkIsSkippedAtTheStartOnly)
{
    const std::string bom = "\xEF\xBB\xBF";
    dir.write("good", "123456789");
    dir.write("header.sfv", bom + "; saved by an editor\ngood CBF43926\n");
    dir.write("entry.sfv", bom + "good CBF43926\n");
    dir.write("inside.sfv", "good CBF43926\n" + bom + "good CBF43926\n");
    dir.write("only.sfv", bom);

    expect_run({"-q", "-f", "header.sfv"}, {"", "", 0});
    expect_run({"-q", "-f", "entry.sfv"}, {"", "", 0});
    expect_run({"-f", "only.sfv"}, {banner("only.sfv"), SUMMARY_OK, 0});
    expect_run({"-q", "-f", "inside.sfv"}, {error_line(bom + "good", ENOENT), "", 1});
}

TEST_F(Verify, FatalConditionsStopTheRunInTheirOrder)
{
    for (const auto& c : fatal_cases(dir)) {
        auto with_level = [&](const std::string& flags) {
            std::vector<std::string> arguments{flags, "-f", c.listing};
            if (!c.work_dir.empty()) {
                arguments.insert(arguments.end(), {"-C", c.work_dir});
            }
            return arguments;
        };
        expect_run(with_level("-v"), {banner(c.listing) + c.level0, "", 1});
        expect_run(with_level("-q"), {c.level1, "", 1});
        expect_run(with_level("-qq"), {c.level2, "", 1});
        expect_run(with_level("-qqq"), {c.level1, "", 1});
    }
}

// A listing that breaks off part-way must not end in success.
TEST_F(Verify, ListingThatCannotBeReadFails)
{
    std::string failure = error_line("/proc/self/mem", EIO);
    expect_run({"-f", "/proc/self/mem"}, {banner("/proc/self/mem") + failure, SUMMARY_ERRORS, 1});
    expect_run({"-q", "-f", "/proc/self/mem"}, {failure, "", 1});
    expect_run({"-qq", "-f", "/proc/self/mem"}, {"", "", 1});
    expect_run({"-qqq", "-f", "/proc/self/mem"}, {failure, "", 1});
}

TEST_F(Verify, BannerShowsAtMostSixtyOneCharactersOfThePath)
{
    for (std::size_t length : {0, 1, 60, 61, 62, 200}) {
        std::string path(length, 'p');
        std::string expected_line =
            "--( Verifying: " + path.substr(0, 61) + " )" + std::string(length <= 60 ? 63 - length : 2, '-') + "\n";
        ASSERT_EQ(expected_line.size(), 81u);
        run_result result = verify({"-f", path});
        EXPECT_EQ(result.err, CREDITS + expected_line + error_line(path, ENOENT)) << length;
    }
}

TEST_F(Verify, ListingPathIsTakenFromTheStartAndNamesFromTheDirectory)
{
    dir.write("data/good", "123456789");
    dir.write("good", "wrong content");
    dir.write("lists/x.sfv", "good CBF43926\n");
    expect_run({"-q", "-f", "lists/x.sfv", "-C", "data"}, {"", "", 0});
    expect_run({"-q", "-C", "data", "-f", "lists/x.sfv"}, {"", "", 0});
}

TEST_F(Verify, UnreadableListedFilesAreReportedAndTheRunGoesOn)
{
    std::string locked = dir.write("locked", "123456789");
    ::chmod(locked.c_str(), 0);
    dir.make_dir("subdir");
    dir.write("good", "123456789");
    dir.write("check.sfv", "locked CBF43926\nsubdir 00000000\n/proc/self/mem 00000000\ngood CBF43926\n");

    expect_run({"-f", "check.sfv"},
               {banner("check.sfv") + padded("locked") + text_of(EACCES) + padded("subdir") + text_of(EISDIR) +
                    padded("/proc/self/mem") + text_of(EIO) + padded("good") + "OK\n",
                SUMMARY_ERRORS, 1},
               true);
    expect_run({"-q", "-f", "check.sfv"},
               {error_line("locked", EACCES) + error_line("subdir", EISDIR) + error_line("/proc/self/mem", EIO), "", 1},
               true);
}

TEST_F(Verify, IgnoreCaseFindsNamesThatDifferInCaseOrUnderscores)
{
    dir.write("my_file.txt", "123456789");
    dir.write("A B", "123456789");
    dir.write("abcd", "123456789");
    dir.write("_x", "123456789");
    dir.write("sub/file.txt", "123456789");
    dir.make_dir("data");
    dir.write("check.sfv", "My File.TXT CBF43926\n"
                           "a_b CBF43926\n"
                           "abc CBF43926\n"
                           "-x CBF43926\n"
                           "sub/File.txt CBF43926\n"
                           "DATA CBF43926\n"
                           "my_file.txt 00000000\n");

    expect_run({"-i", "-f", "check.sfv"},
               {banner("check.sfv") + padded("My File.TXT") + "OK\n" + padded("a_b") + "OK\n" + padded("abc") +
                    text_of(ENOENT) + padded("-x") + text_of(ENOENT) + padded("sub/File.txt") + text_of(ENOENT) +
                    padded("DATA") + text_of(EISDIR) + padded("my_file.txt") + "different CRC\n",
                SUMMARY_ERRORS, 1});
    expect_run({"-i", "-q", "-f", "check.sfv"},
               {error_line("abc", ENOENT) + error_line("-x", ENOENT) + error_line("sub/File.txt", ENOENT) +
                    error_line("data", EISDIR) + "tallix: my_file.txt: Has a different CRC\n",
                "", 1});
    // Without -i the exact names are all there is.
    expect_run({"-q", "-f", "check.sfv"},
               {error_line("My File.TXT", ENOENT) + error_line("a_b", ENOENT) + error_line("abc", ENOENT) +
                    error_line("-x", ENOENT) + error_line("sub/File.txt", ENOENT) + error_line("DATA", ENOENT) +
                    "tallix: my_file.txt: Has a different CRC\n",
                "", 1});
}

TEST_F(Verify, IgnoreCaseTakesTheLastMatchInDirectoryOrder)
{
    // "ABC" and "abc" differ in content, so the report tells which was used;
    // "abc" cannot be opened, and the listed "abc" is looked up only because
    // of that.
    dir.write("case/ABC", "123456789");
    std::string lower = dir.write("case/abc", "other");
    ::chmod(lower.c_str(), 0);
    dir.write("check.sfv", "Abc CBF43926\nabc CBF43926\n");
    std::string last;
    for (const auto& name : directory_entries(dir.path() + "/case")) {
        if (name == "ABC" || name == "abc") {
            last = name;
        }
    }
    std::string report_for_last = last == "ABC" ? "" : error_line("abc", EACCES);

    expect_run({"-i", "-q", "-f", "check.sfv", "-C", "case"},
               {report_for_last + report_for_last, "", last == "abc" ? 1 : 0}, true);
}

// A listed name that opens as a directory is looked up like a missing one,
// so a file that differs from it in case only and that the directory lists
// later is the one checked. Which of the two comes later depends on the file
// system, so pairs are made in both orders of creation, and each entry is
// expected to give what its own last match gives.
TEST_F(Verify, IgnoreCaseLooksUpAListedDirectory)
{
    constexpr int PAIRS = 4;
    std::string listing;
    for (int number = 1; number <= PAIRS; ++number) {
        std::string directory = "folded/Dir" + std::to_string(number);
        std::string file = "folded/dir" + std::to_string(number);
        if (number % 2 == 1) {
            dir.make_dir(directory);
            dir.write(file, "123456789");
        } else {
            dir.write(file, "123456789");
            dir.make_dir(directory);
        }
        listing += "Dir" + std::to_string(number) + " CBF43926\n";
    }
    dir.write("check.sfv", listing);
    std::vector<std::string> order = directory_entries(dir.path() + "/folded");
    auto position = [&](const std::string& name) { return std::find(order.begin(), order.end(), name); };
    std::string report;
    int status = 0;
    for (int number = 1; number <= PAIRS; ++number) {
        std::string directory = "Dir" + std::to_string(number);
        bool file_last = position("dir" + std::to_string(number)) > position(directory);
        report += padded(directory) + (file_last ? "OK\n" : text_of(EISDIR));
        status |= file_last ? 0 : 1;
    }

    expect_run({"-i", "-f", "check.sfv", "-C", "folded"},
               {banner("check.sfv") + report, status == 0 ? SUMMARY_OK : SUMMARY_ERRORS, status});
}

TEST_F(Verify, IgnoreCaseReportsADirectoryThatCannotBeRead)
{
    dir.write("check.sfv", "Missing.bin 00000000\n");
    std::string sealed = dir.make_dir("sealed");
    ::chmod(sealed.c_str(), 0111);
    std::string listing = dir.path() + "/check.sfv";
    std::string lookup = error_line("sealed", EACCES);
    std::string missing = error_line("Missing.bin", ENOENT);

    expect_run({"-i", "-f", listing, "-C", "sealed"},
               {banner(listing) + padded("Missing.bin") + lookup + text_of(ENOENT), SUMMARY_ERRORS, 1}, true);
    expect_run({"-i", "-q", "-f", listing, "-C", "sealed"}, {lookup + missing, "", 1}, true);
    expect_run({"-i", "-qq", "-f", listing, "-C", "sealed"}, {"", "", 1}, true);
    expect_run({"-i", "-qqq", "-f", listing, "-C", "sealed"}, {lookup, "", 1}, true);
    // Without -C the directory is the one tallix started in, named by the
    // empty text.
    expect_run({"-i", "-q", "-f", listing}, {error_line("", EACCES) + missing, "", 1}, true, sealed);
    // A name with a directory part matches no entry, yet the directory that
    // cannot be read is reported for it as for any other.
    dir.write("check.sfv", "sub/Missing.bin 00000000\n");
    expect_run({"-i", "-q", "-f", listing, "-C", "sealed"}, {lookup + error_line("sub/Missing.bin", ENOENT), "", 1},
               true);
}

// Writes a listing into a FIFO that tallix reads, one step at a time: each
// step's change to the directory is made only once tallix has checked every
// line before it, which it shows by closing the file "sync" that a line
// after each step names. Ends the listing when destroyed.
class listing_feed {
public:
    listing_feed(const std::string& fifo, const std::string& watched)
        : events_(::inotify_init1(IN_CLOEXEC)), fifo_(fifo)
    {
        ::inotify_add_watch(events_, watched.c_str(), IN_CLOSE_NOWRITE);
        std::signal(SIGPIPE, SIG_IGN);
    }
    ~listing_feed()
    {
        ::close(writer_);
        ::close(events_);
    }
    listing_feed(const listing_feed&) = delete;
    listing_feed& operator=(const listing_feed&) = delete;

    // Sends the line and the "sync" line after it; false when tallix did not
    // get that far.
    bool send(const std::string& line)
    {
        if (writer_ < 0 && !open_writer()) {
            return false;
        }
        std::string text = line + "sync 00000000\n";
        return ::write(writer_, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && sync_closed();
    }

private:
    // Opening the FIFO for writing fails until tallix has opened it.
    bool open_writer()
    {
        for (int attempt = 0; attempt < 1000 && writer_ < 0; ++attempt) {
            writer_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer_ < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return writer_ >= 0 && ::fcntl(writer_, F_SETFL, 0) == 0;
    }

    bool sync_closed()
    {
        alignas(inotify_event) char buffer[4096];
        pollfd ready{events_, POLLIN, 0};
        while (::poll(&ready, 1, 30'000) == 1) {
            ssize_t got = ::read(events_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::strcmp(event->name, "sync") == 0) {
                    return true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

    int events_;
    int writer_ = -1;
    std::string fifo_;
};

// Files arrive, are renamed and go away while the listing is read: each
// lookup sees the directory as it is at that moment. Some changes follow a
// lookup in a directory that had settled, others come right after one.
TEST_F(Verify, IgnoreCaseSeesTheDirectoryAsItIsAtEachLookup)
{
    std::string data = dir.make_dir("data");
    auto path = [&](const std::string& name) { return data + "/" + name; };
    auto create = [&](const std::string& name) { return [&, name] { dir.write("data/" + name, name); }; };
    auto rename = [&](const std::string& from, const std::string& to) {
        return [&, from, to] { std::rename(path(from).c_str(), path(to).c_str()); };
    };
    auto remove = [&](const std::string& name) { return [&, name] { std::remove(path(name).c_str()); }; };
    auto settle = [&] { wait_until_settled(data); };
    auto nothing = [] {};
    struct step {
        std::function<void()> change;
        std::string listed;
        std::string content; // empty when no file should be found
    };
    const step steps[] = {
        {settle, "ALPHA", "alpha"},
        {create("beta one"), "BETA_ONE", "beta one"},
        {rename("beta one", "Gamma"), "BETA ONE", ""},
        {nothing, "gamma", "beta one"},
        {settle, "GAMMA", "beta one"},
        {rename("Gamma", "delta"), "GAMMA", ""},
        {nothing, "DELTA", "beta one"},
        {settle, "Delta", "beta one"},
        {remove("delta"), "DELTA", ""},
        {create("Delta"), "DELTA", "Delta"},
        {remove("Delta"), "delta", ""},
        {remove("alpha"), "ALPHA", ""},
    };
    dir.write("data/alpha", "alpha");
    dir.write("data/sync", "");
    ASSERT_EQ(::mkfifo((dir.path() + "/listing").c_str(), 0600), 0);

    run_request request = tallix_request({"-i", "-f", "listing", "-C", "data"}, dir.path());
    auto run = std::async(std::launch::async, [&request] { return run_tallix(request); });
    std::string expected = banner("listing");
    {
        listing_feed feed(dir.path() + "/listing", data);
        for (const step& s : steps) {
            s.change();
            ASSERT_TRUE(feed.send(s.listed + " " + crc_of(s.content) + "\n")) << s.listed;
            expected += padded(s.listed) + (s.content.empty() ? text_of(ENOENT) : "OK\n") + padded("sync") + "OK\n";
        }
    }
    expect_result(run.get(), {expected, SUMMARY_ERRORS, 1}, "listing fed step by step");
}

// On a FUSE file system whose directory times never change, as many report
// them, nothing in the directory's status shows that an entry came or went,
// so every lookup reads the directory: a file renamed between two lines of
// the listing is found under its new name.
TEST_F(Verify, IgnoreCaseReadsADirectoryWhoseTimesNeverChangeAtEveryLookup)
{
    std::string data = dir.make_dir("data");
    mounted_file_system fixed_times(data);
    if (!fixed_times.mounted()) {
        GTEST_SKIP() << fixed_times.why_not();
    }
    dir.write("data/Alpha", "alpha");
    dir.write("data/sync", "");
    ASSERT_EQ(::mkfifo((dir.path() + "/listing").c_str(), 0600), 0);

    run_request request = tallix_request({"-i", "-f", "listing", "-C", "data"}, dir.path());
    auto run = std::async(std::launch::async, [&request] { return run_tallix(request); });
    {
        listing_feed feed(dir.path() + "/listing", data);
        EXPECT_TRUE(feed.send("ALPHA " + crc_of("alpha") + "\n"));
        std::remove((data + "/Alpha").c_str());
        dir.write("data/alpha", "alpha");
        EXPECT_TRUE(feed.send("ALPHA " + crc_of("alpha") + "\n"));
    }
    std::string twice = padded("ALPHA") + "OK\n" + padded("sync") + "OK\n";
    expect_result(run.get(), {banner("listing") + twice + twice, SUMMARY_OK, 0}, "a file renamed on a FUSE mount");
}

TEST_F(Verify, ListingsThatTallixWritesVerify)
{
    // A path of 4,000 bytes through directories of the longest names the
    // file system allows, a name of 255 bytes, names with spaces inside, at
    // the start and at the end.
    std::string deep;
    for (char letter = 'a'; letter < 'a' + 15; ++letter) {
        deep += std::string(255, letter) + "/";
    }
    deep += std::string(160, 'z');
    ASSERT_EQ(deep.size(), 4000u);
    const std::string longest_name(255, 'n');
    dir.write(deep, "deep content");
    dir.write(longest_name, "x");
    dir.write("my file.bin", "123456789");
    dir.write(" leading", "");
    dir.write("trailing  ", "y");
    run_result created = run_tallix({deep, longest_name, "my file.bin", " leading", "trailing  "}, dir.path());
    ASSERT_EQ(created.status, 0) << created.err;
    dir.write("made.sfv", created.out);

    expect_run({"-f", "made.sfv"},
               {banner("made.sfv") + deep + " OK\n" + longest_name + " OK\n" + padded("my file.bin") + "OK\n" +
                    padded(" leading") + "OK\n" + padded("trailing  ") + "OK\n",
                SUMMARY_OK, 0});
}

TEST_F(Verify, SummaryThatCannotBeWrittenIsReportedButTheVerdictStands)
{
    dir.write("good", "123456789");
    dir.write("pass.sfv", "good CBF43926\n");
    dir.write("fail.sfv", "good 00000000\n");
    for (stream_setup out : {stream_setup::dev_full, stream_setup::closed}) {
        std::string error = out == stream_setup::closed ? "tallix: write error: Bad file descriptor\n"
                                                        : "tallix: write error: No space left on device\n";
        for (const auto& [listing, verdict] : {std::pair{"pass.sfv", 0}, std::pair{"fail.sfv", 1}}) {
            run_request request;
            request.argv = {"tallix", "-f", listing};
            request.work_dir = dir.path();
            request.out = out;
            run_result result = run_tallix(request);
            EXPECT_TRUE(result.err.ends_with(error)) << result.err;
            EXPECT_EQ(result.status, verdict) << listing;
        }
    }
    // Quiet, nothing is written there, so a standard output that was never
    // open loses nothing.
    run_request quiet_request;
    quiet_request.argv = {"tallix", "-q", "-f", "pass.sfv"};
    quiet_request.work_dir = dir.path();
    quiet_request.out = stream_setup::closed;
    run_result quiet_run = run_tallix(quiet_request);
    EXPECT_EQ(quiet_run.err, "");
    EXPECT_EQ(quiet_run.status, 0);
}

// Compares texts too long to print: a failure shows where they part.
::testing::AssertionResult same_text(const std::string& actual, const std::string& expected)
{
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    auto at = static_cast<std::size_t>(
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin());
    return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                         << ", first difference at " << at << ": "
                                         << ::testing::PrintToString(actual.substr(at, 40)) << " against "
                                         << ::testing::PrintToString(expected.substr(at, 40));
}

// The longest line a listing may hold, its line feed not counted.
constexpr std::size_t LINE_LIMIT = 1 << 20;

// A line of length bytes, line feed not counted, that splits into a name
// with a space every thousand bytes and the checksum 00000000.
std::string spaced_line(std::size_t length)
{
    std::string line(length - 9, 'n');
    for (std::size_t i = 0; i < line.size(); i += 1000) {
        line[i] = ' ';
    }
    return line + " 00000000\n";
}

// Every line is read into one buffer, which never grows past the longest
// line allowed, and every entry's name into one string, so any listing,
// however long, and /dev/zero take about as much memory as a short one.
TEST_F(Verify, ListingsOfAnySizeRunInBoundedMemory)
{
    dir.write("e", "");
    const std::string match = "e 00000000\n";
    // Only the last entry fails, so that its report shows the end was reached.
    const std::string mismatch = "e 00000001\n";
    constexpr int ENTRIES = 1'000'000;
    std::string million;
    million.reserve(match.size() * ENTRIES);
    for (int i = 1; i < ENTRIES; ++i) {
        million += match;
    }
    dir.write("million.sfv", million + mismatch);
    dir.write("two.sfv", match + mismatch);
    std::string longest = spaced_line(LINE_LIMIT);
    dir.write("longest.sfv", longest + mismatch);

    auto peak_kib = [&](const std::string& listing, const expected_run& expected) {
        run_request request = tallix_request({"-q", "-f", listing}, dir.path());
        std::string report = dir.path() + "/" + listing.substr(listing.rfind('/') + 1) + ".peak";
        request.wrapper = {PEAK_RSS_BINARY, report};
        run_result result = run_tallix(request);
        EXPECT_TRUE(same_text(result.err, expected.err)) << listing;
        EXPECT_EQ(result.out, expected.out) << listing;
        EXPECT_EQ(result.status, expected.status) << listing;
        return std::stol(read_file(report));
    };
    const expected_run last_differs{"tallix: e: Has a different CRC\n", "", 1};
    long small = peak_kib("two.sfv", last_differs);
    long large = peak_kib("million.sfv", last_differs);
    long longest_line = peak_kib(
        "longest.sfv", {error_line(longest.substr(0, longest.size() - 10), ENAMETOOLONG) + last_differs.err, "", 1});
    long zeros = peak_kib("/dev/zero", {"tallix: /dev/zero: incorrect sfv file format\n", "", 1});
    RecordProperty("peak_kib_two_entries", std::to_string(small));
    RecordProperty("peak_kib_million_entries", std::to_string(large));
    RecordProperty("peak_kib_longest_line", std::to_string(longest_line));
    RecordProperty("peak_kib_dev_zero", std::to_string(zeros));
    std::printf("peak resident KiB: two entries %ld, a million %ld, a line of 1 MiB %ld, /dev/zero %ld\n", small, large,
                longest_line, zeros);
    // One small allocation kept per entry would add tens of MiB, and an
    // unbounded line buffer gigabytes. The margins leave room for the
    // longest line, held in the line buffer, the name and the text of its
    // report. Under AddressSanitizer they are twice as wide: the fake frames
    // that it gives each call to catch uses of a returned frame (the read
    // block's among them) go round a region of their own, which a million
    // entries touch some 4 MiB further into, and a process of its own starts
    // 3-4 MiB larger or smaller from run to run, which the smallest run, the
    // base of every margin, shows as much as the others.
#ifdef __SANITIZE_ADDRESS__
    constexpr long MARGIN_FACTOR = 2;
#else
    constexpr long MARGIN_FACTOR = 1;
#endif
    EXPECT_LE(large, small + MARGIN_FACTOR * 4096);
    EXPECT_LE(longest_line, small + MARGIN_FACTOR * 8192);
    EXPECT_LE(zeros, small + MARGIN_FACTOR * 8192);
#ifndef __SANITIZE_ADDRESS__
    // Under an emulator the peak is the emulator's, its own memory included,
    // so there only the differences tell.
    if (EMULATOR.empty()) {
        for (long peak : {small, large, longest_line, zeros}) {
            EXPECT_LT(peak, 8192);
        }
    }
#endif
}

// Under a cap on the address space memory can run out at any point of a
// run: while the line is read, while its name is copied or shown, while
// the file is opened. Wherever it does, the run ends as a failure that says
// why, never as a crash and never as a pass. The caps step from the least
// under which tallix starts at all to well past what the run needs.
TEST_F(Verify, RunningOutOfMemoryAnywhereFailsTheRun)
{
    if (std::string why = why_memory_caps_cannot_bind(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    dir.write("empty.sfv", "");
    dir.write("long.sfv", std::string(LINE_LIMIT - 9, 'a') + " 00000000\n");
    auto run_capped = [&](const std::string& listing, std::size_t cap) {
        run_request request = tallix_request({"-f", listing}, dir.path());
        request.address_space = cap;
        return run_tallix(request);
    };
    constexpr std::size_t STEP = 128 << 10;
    // Found for the run's own arguments: tallix's statuses are 0 and 1, and
    // the dynamic loader's failure, before tallix runs, is 127.
    auto starts = [&](std::size_t cap) {
        int status = run_capped("long.sfv", cap).status;
        return status == 0 || status == 1;
    };
    std::optional<std::size_t> found = least_cap(starts, STEP);
    ASSERT_TRUE(found) << "tallix does not start under any cap";
    std::size_t least = *found;
    for (std::size_t cap = least; cap < least + (std::size_t{12} << 20); cap += STEP) {
        run_result result = run_capped("long.sfv", cap);
        // The kernel places the top of the stack at a random offset, so at
        // the least cap the loader may fail where it did not before.
        if (result.status == 127) {
            continue;
        }
        bool says_why = result.err.ends_with(std::string(std::strerror(ENOMEM)) + "\n") ||
                        result.err.ends_with(text_of(ENAMETOOLONG));
        EXPECT_TRUE(result.status == 1 && says_why)
            << "under a cap of " << cap << " bytes: status " << result.status << ", standard error ending "
            << result.err.substr(result.err.size() - std::min<std::size_t>(result.err.size(), 120));
        EXPECT_TRUE(result.out.empty() || result.out == SUMMARY_ERRORS) << "under a cap of " << cap << " bytes";
    }
}

// What -i keeps of a settled directory is an optimisation, never a new way
// to fail: under caps on the address space from one at which reading the
// directory for each lookup fits, but keeping its names does not, to one at
// which both fit, every run gives the same answers and messages.
TEST_F(Verify, IgnoreCaseWithoutMemoryToKeepTheDirectoryReadsItForEachLookup)
{
    if (std::string why = why_memory_caps_cannot_bind(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // 3,000 names of 250 bytes: some 750 KB to keep, against a reading of
    // 32 KiB at a time.
    constexpr int FILES = 3000;
    auto name_of = [](int number, char letter, char separator) {
        std::string digits = std::to_string(100000 + number);
        return std::string(243, letter) + separator + digits;
    };
    for (int number = 0; number < FILES; ++number) {
        dir.write("many/" + name_of(number, 'x', '_'), "");
    }
    std::string listing;
    for (int number : {0, FILES / 2, FILES - 1}) {
        listing += name_of(number, 'X', ' ') + " 00000000\n";
    }
    std::string missing = name_of(FILES, 'X', ' ');
    dir.write("lookups.sfv", listing + missing + " 00000000\n");
    dir.write("empty.sfv", "");
    wait_until_settled(dir.path() + "/many");

    auto run_capped = [&](const std::vector<std::string>& arguments, std::size_t cap) {
        run_request request = tallix_request(arguments, dir.path());
        request.address_space = cap;
        return run_tallix(request);
    };
    constexpr std::size_t STEP = 128 << 10;
    auto starts = [&](std::size_t cap) { return run_capped({"-f", "empty.sfv"}, cap).status == 0; };
    std::optional<std::size_t> found = least_cap(starts, STEP);
    ASSERT_TRUE(found) << "tallix does not start under any cap";
    std::size_t least = *found;
    const expected_run expected{error_line(missing, ENOENT), "", 1};
    // The lookups under a cap (0 for none), and their peak resident memory
    // in KiB.
    auto lookups_peak_kib = [&](std::size_t cap) {
        run_request request = tallix_request({"-q", "-i", "-f", "lookups.sfv", "-C", "many"}, dir.path());
        request.address_space = cap;
        std::string report = dir.path() + "/lookups.peak";
        request.wrapper = {PEAK_RSS_BINARY, report};
        expect_result(run_tallix(request), expected, "under a cap of " + std::to_string(cap) + " bytes");
        return std::stol(read_file(report));
    };
    long kept = lookups_peak_kib(0);
    long least_peak = kept;
    for (std::size_t cap = least + 2 * STEP; cap < least + (std::size_t{2} << 20); cap += STEP) {
        least_peak = std::min(least_peak, lookups_peak_kib(cap));
    }
    // Lookups that all answered right while holding far less than the names
    // of the directory take (a quarter of them less; an index that gives up
    // has held part of them) read the directory for each lookup.
    EXPECT_LT(least_peak, kept - FILES * 250 / 4 / 1024)
        << "no run read the directory for each lookup instead of keeping it; with the names kept, " << kept << " KiB";
}

// A line is read whole up to the limit, however many spaces it holds and
// whichever line ending it has; a name too long for the system is a file
// that cannot be opened, and the run goes on. One byte more makes the
// listing malformed, and reading stops there.
TEST_F(Verify, LinesAreReadWholeUpToOneMebibyte)
{
    dir.write("good", "123456789");
    std::string longest = spaced_line(LINE_LIMIT);
    std::string longest_crlf = longest.substr(0, longest.size() - 1) + "\r\n";
    dir.write("longest.sfv", longest + "good CBF43926\n");
    dir.write("longest_crlf.sfv", longest_crlf + "good CBF43926\r\n");
    dir.write("over.sfv", "good CBF43926\n" + spaced_line(LINE_LIMIT + 1) + "good CBF43926\n");
    std::string over = spaced_line(LINE_LIMIT + 1);
    dir.write("over_crlf.sfv", "good CBF43926\r\n" + over.substr(0, over.size() - 1) + "\r\ngood CBF43926\r\n");
    dir.write("solid.sfv", "good CBF43926\n" + std::string(LINE_LIMIT + 1, 'x'));

    for (const char* listing : {"longest.sfv", "longest_crlf.sfv"}) {
        run_result result = verify({"-f", listing});
        EXPECT_TRUE(same_text(result.err, banner(listing) + longest.substr(0, longest.size() - 10) + " " +
                                              text_of(ENAMETOOLONG) + padded("good") + "OK\n"))
            << listing;
        EXPECT_EQ(result.out, SUMMARY_ERRORS) << listing;
        EXPECT_EQ(result.status, 1) << listing;
    }

    for (const char* listing : {"over.sfv", "over_crlf.sfv", "solid.sfv"}) {
        std::string format = "tallix: " + std::string(listing) + ": incorrect sfv file format\n";
        expect_run({"-f", listing}, {banner(listing) + padded("good") + "OK\n" + format, "", 1});
        expect_run({"-qq", "-f", listing}, {format, "", 1});
    }
    expect_run({"-f", "/dev/zero"}, {banner("/dev/zero") + "tallix: /dev/zero: incorrect sfv file format\n", "", 1});
}

TEST_F(Verify, ListingCanBeAPipe)
{
    dir.write("good", "123456789");
    dir.write("bad", "x");
    run_request request = tallix_request({"-f", "/dev/stdin"}, dir.path());
    request.in = "good CBF43926\nbad 00000000\n";
    expect_result(
        run_tallix(request),
        {banner("/dev/stdin") + padded("good") + "OK\n" + padded("bad") + "different CRC\n", SUMMARY_ERRORS, 1},
        "short pipe");

    // Many times the pipe's capacity, ending in a failure that shows that
    // every line arrived.
    std::string lines;
    for (int i = 0; i < 100'000; ++i) {
        lines += "good CBF43926\n";
    }
    request = tallix_request({"-q", "-f", "/dev/stdin"}, dir.path());
    request.in = lines + "bad 00000000\n";
    expect_result(run_tallix(request), {"tallix: bad: Has a different CRC\n", "", 1}, "long pipe");

    // With standard input closed there is nothing behind the name.
    expect_run({"-q", "-f", "/dev/stdin"}, {error_line("/dev/stdin", ENOENT), "", 1});
}

TEST_F(Verify, BinaryGarbageIsReadByTheSameRules)
{
    // The program itself: its first line ends at a NUL before any space.
    const std::string program = TALLIX_BINARY;
    expect_run({"-q", "-f", program}, {"tallix: " + program + ": incorrect sfv file format\n", "", 1});

    // Lines of random bytes with a space before a checksum text of random
    // bytes. Names hold no "/" or ".", so none can name a file here, with
    // or without -i.
    std::mt19937 generator(20260101);
    auto random_byte = [&](bool space_allowed) {
        for (;;) {
            auto byte = static_cast<char>(1 + generator() % 255);
            if (byte != '\n' && byte != '/' && byte != '.' && (space_allowed || byte != ' ')) {
                return byte;
            }
        }
    };
    std::string listing;
    std::string expected;
    for (int line = 0; line < 2000; ++line) {
        std::string name(generator() % 200, '\0');
        std::string checksum(generator() % 12, '\0');
        std::generate(name.begin(), name.end(), [&] { return random_byte(true); });
        std::generate(checksum.begin(), checksum.end(), [&] { return random_byte(false); });
        listing.append(name).append(" ").append(checksum).append("\n");
        if (!name.starts_with(';') && !name.starts_with('\r')) {
            expected += error_line(name, ENOENT);
        }
    }
    dir.write("garbage.sfv", listing);

    expect_run({"-q", "-f", "garbage.sfv"}, {expected, "", 1});
    expect_run({"-q", "-i", "-f", "garbage.sfv"}, {expected, "", 1});
}

// Names are bytes: control characters and bytes of 128 and above are
// written and read back unchanged, and only ASCII letters fold with -i.
TEST_F(Verify, NamesWithControlAndHighBytesRoundTrip)
{
    const std::vector<std::string> names = {"tab\there", "esc\x1b[31mred", "bell\a",   "cr\rinside", "del\x7f",
                                            "\xff\xfe",  "caf\xc3\xa9",    "\x80lone", "x\x01y",     " form\ffeed"};
    std::vector<std::string> arguments;
    std::string report;
    for (const auto& name : names) {
        dir.write(name, name);
        arguments.push_back(name);
        report += padded(name) + "OK\n";
    }
    run_result created = run_tallix(arguments, dir.path());
    ASSERT_EQ(created.status, 0) << created.err;
    dir.write("made.sfv", created.out);
    expect_run({"-f", "made.sfv"}, {banner("made.sfv") + report, SUMMARY_OK, 0});

    dir.write("fold.sfv", "TAB\tHERE " + crc_of("tab\there") + "\nCAF\xc3\x89 " + crc_of("caf\xc3\xa9") + "\n");
    expect_run({"-q", "-i", "-f", "fold.sfv"}, {error_line("CAF\xc3\x89", ENOENT), "", 1});
}

// With nowhere to report, the status must still tell what happened.
TEST_F(Verify, StatusTellsTheTruthWithoutStandardError)
{
    dir.write("good", "123456789");
    dir.write("pass.sfv", "good CBF43926\n");
    dir.write("fail.sfv", "good CBF43926\nmissing 00000000\n");
    dir.write("broken.sfv", "good CBF43926\nno-space\n");
    struct silent_case {
        std::vector<std::string> arguments;
        std::string out;
        int status;
    };
    const silent_case cases[] = {
        {{"-f", "pass.sfv"}, SUMMARY_OK, 0},
        {{"-f", "fail.sfv"}, SUMMARY_ERRORS, 1},
        {{"-i", "-f", "fail.sfv"}, SUMMARY_ERRORS, 1},
        {{"-f", "broken.sfv"}, "", 1},
        {{"-f", "none.sfv"}, "", 1},
        {{"-f", "pass.sfv", "-C", "nowhere"}, "", 1},
    };
    for (const auto& c : cases) {
        for (stream_setup err : {stream_setup::closed, stream_setup::dev_full}) {
            for (stream_setup out : {stream_setup::capture, stream_setup::closed}) {
                run_request request = tallix_request(c.arguments, dir.path());
                request.err = err;
                request.out = out;
                run_result result = run_tallix(request);
                std::string shown = c.arguments[1] + (err == stream_setup::closed ? " stderr closed" : " stderr full") +
                                    (out == stream_setup::closed ? ", stdout closed" : "");
                EXPECT_EQ(result.out, out == stream_setup::capture ? c.out : "") << shown;
                EXPECT_EQ(result.status, c.status) << shown;
            }
        }
    }
}

} // namespace
