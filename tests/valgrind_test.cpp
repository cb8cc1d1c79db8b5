// tallix under valgrind along every error path: besides its usual report,
// it must close every descriptor and directory handle that it opened, on
// every path, and leave no memory allocated at exit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "report_text.h"
#include "run_tallix.h"

namespace {

// One run under valgrind and what it must give. The error text and status are compared whole, but
// standard output only by its end, since a creation starts with a header that holds the time of
// the run. An empty out_end therefore accepts any output.
struct hygiene_case {
    run_request request;
    std::string err;
    std::string out_end; // what standard output ends with
    int status;
};

// Needed wherever a case expects EACCES: root reads locked and sealed whatever their modes say.
// The request is taken by value, so these helpers nest around tallix() without touching a shared
// one.
run_request as_nobody(run_request request)
{
    request.unprivileged = true;
    return request;
}

run_request with_streams(run_request request, stream_setup out, stream_setup err)
{
    request.out = out;
    request.err = err;
    return request;
}

// Without this, run_tallix closes standard input, and expect_clean then doesn't count descriptor 0
// as inherited.
run_request fed_with(run_request request, const std::string& in)
{
    request.in = in;
    return request;
}

// The blocks of valgrind's descriptor report for descriptors that tallix
// did not inherit: anything it opened and left open. Its log file is one
// that it inherited from valgrind.
std::string unclosed_descriptors(const std::string& log, const std::set<int>& inherited, const std::string& log_path)
{
    std::istringstream lines(log);
    std::string line;
    std::string unclosed;
    bool report_seen = false;
    while (std::getline(lines, line)) {
        // Remembered so that a log without the report, as when valgrind never got going, fails the
        // test instead of passing as "nothing left open".
        report_seen = report_seen || line.find("FILE DESCRIPTORS:") != std::string::npos;
        std::size_t at = line.find("Open file descriptor ");
        if (at == std::string::npos) {
            continue;
        }
        // 21 is the length of "Open file descriptor ", and stoi stops at the first character that
        // is no digit: "Open file descriptor 3: /x" gives 3.
        int fd = std::stoi(line.substr(at + 21));
        std::string origin;
        // The line after a descriptor tells where it came from, so the two are read as a pair and
        // reported together.
        std::getline(lines, origin);
        bool from_parent = origin.find("<inherited from parent>") != std::string::npos;
        // A descriptor without the inherited mark is reported whatever its number. One with the
        // mark passes only if the test handed it over or its line names the log: with inherited
        // {2}, a marked descriptor 1 is still reported.
        if (!from_parent || (!inherited.contains(fd) && line.find(log_path) == std::string::npos)) {
            unclosed.append(line).append("\n").append(origin).append("\n");
        }
    }
    return report_seen ? unclosed : "no descriptor report in the log:\n" + log;
}

class UnderValgrind : public ::testing::Test {
protected:
    // The files cover one outcome each. CBF43926 is the CRC-32 of "123456789", so good matches it
    // and bad, holding "x", does not. Mode 0 keeps locked from being opened, and 0111 lets sealed
    // be entered but not read.
    UnderValgrind()
    {
        dir.write("good", "123456789");
        dir.write("bad", "x");
        dir.make_dir("subdir");
        ::chmod(dir.write("locked", "123456789").c_str(), 0);
        ::chmod(dir.make_dir("sealed").c_str(), 0111);
        // Valgrind writes its log as the user it runs as.
        ::chmod(dir.make_dir("logs").c_str(), 0777);
    }

    [[nodiscard]] run_request tallix(const std::vector<std::string>& arguments) const
    {
        run_request request;
        request.argv = {"tallix"};
        request.argv.insert(request.argv.end(), arguments.begin(), arguments.end());
        request.work_dir = dir.path();
        return request;
    }

    // Runs the cases in order, each with a numbered log of its own, so that no run overwrites the
    // log that a failure message quotes.
    void expect_clean(const std::vector<hygiene_case>& cases)
    {
        int run = 0;
        for (const auto& c : cases) {
            std::string log_path = dir.path() + "/logs/run" + std::to_string(++run) + ".log";
            run_request request = c.request;
            // The log file keeps valgrind's own text out of standard error, which is compared
            // exactly. Tracking all descriptors covers 0 to 2 as well, where a file lands if
            // tallix opens it while a standard stream is closed.
            request.wrapper = {"valgrind",
                               "--vgdb=no",
                               "--track-fds=all",
                               "--leak-check=full",
                               "--show-leak-kinds=all",
                               "--errors-for-leak-kinds=definite,indirect,possible",
                               "--error-exitcode=86",
                               "--log-file=" + log_path};
            run_result result = run_tallix(request);

            std::string shown;
            for (const auto& argument : request.argv) {
                shown += argument + " ";
            }
            std::string log = read_file(log_path);
            // 86 is valgrind's: a memory error, or a block that no pointer
            // reaches at exit. Blocks still reachable are not counted: the
            // fatal conditions and the usage text end the process with
            // exit() from within, where the callers' strings are still
            // alive, as they are meant to.
            EXPECT_EQ(result.status, c.status) << shown << "\n" << log;
            EXPECT_EQ(result.err, c.err) << shown;
            EXPECT_TRUE(result.out.ends_with(c.out_end)) << shown << ": " << result.out;
            // Mirrors how run_tallix sets up the child: a closed stream leaves its number out,
            // while one on /dev/full still counts as inherited. With no input and both outputs
            // closed the set is empty.
            std::set<int> inherited;
            if (request.in) {
                inherited.insert(0);
            }
            if (request.out != stream_setup::closed) {
                inherited.insert(1);
            }
            if (request.err != stream_setup::closed) {
                inherited.insert(2);
            }
            EXPECT_EQ(unclosed_descriptors(log, inherited, log_path), "") << shown;
        }
    }

    scratch_dir dir;
};

TEST_F(UnderValgrind, CreationClosesEverythingOnEveryPath)
{
    // In argument order. missing and locked fail at opening, whereas /proc/self/mem opens and then
    // fails at the first read, so there a descriptor must be closed after an error.
    std::string failures = error_line("missing", ENOENT) + error_line("subdir", EISDIR) + error_line("locked", EACCES) +
                           error_line("/proc/self/mem", EIO);
    // Where both streams are closed nothing can be captured, so that case rests on the status and
    // valgrind's log alone.
    expect_clean({
        {as_nobody(tallix({"good", "missing", "subdir", "locked", "/proc/self/mem", "good"})), failures,
         "good CBF43926\ngood CBF43926\n", 1},
        {with_streams(tallix({"good"}), stream_setup::dev_full, stream_setup::capture),
         "tallix: write error: No space left on device\n", "", 1},
        {with_streams(tallix({"good", "missing"}), stream_setup::closed, stream_setup::closed), "", "", 1},
        {tallix({";semi", "good", "a\nb"}),
         "tallix: ;semi: cannot be listed: a leading \";\" reads as a comment; prefix it with ./\n"
         "tallix: a\nb: cannot be listed: it holds a line feed\n",
         "good CBF43926\n", 1},
    });
}

TEST_F(UnderValgrind, VerificationClosesEverythingOnEveryPath)
{
    dir.write("check.sfv", "good CBF43926\nbad CBF43926\nmissing 0\nsubdir 0\nlocked CBF43926\n/proc/self/mem 0\n");
    // The names differ in case from the files. With -i a file that is found is reported under its
    // real name (bad, subdir), while Missing keeps the listing's spelling.
    dir.write("nocase.sfv", "GOOD CBF43926\nMissing 0\nSUBDIR 0\nBAD CBF43926\n");
    // A full path, because the run that uses it with -C is pointed at sealed, and the listing lies
    // outside it.
    std::string listing = dir.path() + "/nocase.sfv";
    std::string level0 = banner("check.sfv") + padded("good") + "OK\n" + padded("bad") + "different CRC\n" +
                         padded("missing") + text_of(ENOENT) + padded("subdir") + text_of(EISDIR) + padded("locked") +
                         text_of(EACCES) + padded("/proc/self/mem") + text_of(EIO);
    // The same failures as level0 in the form that -q gives: the line for good disappears, and the
    // rest become ordinary error lines.
    std::string level1 = "tallix: bad: Has a different CRC\n" + error_line("missing", ENOENT) +
                         error_line("subdir", EISDIR) + error_line("locked", EACCES) +
                         error_line("/proc/self/mem", EIO);
    // With -C sealed every lookup fails to read the directory.
    std::string sealed;
    // Each name gives two lines, the unreadable directory and then the name as not found, so four
    // names make eight lines.
    for (const char* name : {"GOOD", "Missing", "SUBDIR", "BAD"}) {
        sealed += error_line("sealed", EACCES) + error_line(name, ENOENT);
    }
    expect_clean({
        {as_nobody(tallix({"-f", "check.sfv"})), level0, SUMMARY_ERRORS, 1},
        {as_nobody(tallix({"-q", "-f", "check.sfv"})), level1, "", 1},
        {tallix({"-q", "-i", "-f", "nocase.sfv"}),
         error_line("Missing", ENOENT) + error_line("subdir", EISDIR) + "tallix: bad: Has a different CRC\n", "", 1},
        {as_nobody(tallix({"-q", "-i", "-f", listing, "-C", "sealed"})), sealed, "", 1},
        {fed_with(tallix({"-q", "-f", "/dev/stdin"}), "good CBF43926\n"), "", "", 0},
        {with_streams(as_nobody(tallix({"-f", "check.sfv"})), stream_setup::dev_full, stream_setup::closed), "", "", 1},
    });
}

TEST_F(UnderValgrind, FatalConditionsAndBadCommandLinesCloseEverything)
{
    dir.write("check.sfv", "good CBF43926\n");
    // The first line is well formed, so the error comes after an entry has already been read, and
    // what was kept for it must be freed too.
    dir.write("broken.sfv", "good CBF43926\nno-space\n");
    // The listing fails at a different point in each case: at opening, at reading, or at its
    // format. /dev/zero has neither an end nor a line feed, so that run ends only because tallix
    // gives up on it.
    expect_clean({
        {tallix({"-q", "-f", "none.sfv"}), error_line("none.sfv", ENOENT), "", 1},
        {tallix({"-q", "-f", "subdir"}), error_line("subdir", EISDIR), "", 1},
        {tallix({"-q", "-f", "check.sfv", "-C", "nowhere"}), error_line("nowhere", ENOENT), "", 1},
        {tallix({"-q", "-f", "broken.sfv"}), "tallix: broken.sfv: incorrect sfv file format\n", "", 1},
        {tallix({"-q", "-f", "/proc/self/mem"}), error_line("/proc/self/mem", EIO), "", 1},
        {tallix({"-q", "-f", "/dev/zero"}), "tallix: /dev/zero: incorrect sfv file format\n", "", 1},
        // Valgrind passes tallix its path as the invocation name.
        {tallix({"-x"}), std::string(TALLIX_BINARY) + ": illegal option -- x\n" + USAGE_TEXT, "", 1},
        {tallix({}), USAGE_TEXT, "", 1},
    });
}

} // namespace
