// Names and paths on a terminal, against the same runs through pipes: on a
// terminal every byte that would drive it is shown as "?", in the listing,
// the report, the banner, every error line and the option diagnostics;
// through a pipe every byte arrives as it was. Each stream is judged on its
// own, so that a run with one on a terminal and the other on a pipe shows
// each as its own kind wants.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "listing_expect.h"
#include "report_text.h"
#include "run_tallix.h"

namespace {

struct shown_case {
    std::string name;
    std::string on_terminal;
    bool listed = false; // a file of this name, holding 123456789, is listed
};

// Every name or path that the runs below print, and how a terminal shows it.
const shown_case SHOWN[] = {
    {"title\x1b]0;owned\a", "title?]0;owned?", true},
    {"clear\x1b[2J\x1b[H", "clear?[2J?[H", true},
    {"fake\rOK", "fake?OK", true},
    {"tab\there", "tab?here", true},
    {"c1 \xc2\x9b"
     "2J",
     "c1 ??2J", true},
    {"lone \x9b"
     "2J",
     "lone ?2J", true},
    {"overlong \xc0\x80", "overlong \xc0?", true},
    {"del\x7f", "del?", true},
    {"text caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80",
     "text caf\xc3\xa9 \xe2\x80\x9cquoted\xe2\x80\x9d \xf0\x9f\x98\x80", true},
    {"missing\x1b[2J", "missing?[2J"},
    {";\x1b[2J", ";?[2J"},
    {"line\nfeed", "line?feed"},
    {"list\x1b[31m.sfv", "list?[31m.sfv"},
    {"bad\x1b[31m.sfv", "bad?[31m.sfv"},
    {"none\x1b[31m.sfv", "none?[31m.sfv"},
    {"sealed\x1b[8m", "sealed?[8m"},
    {"nowhere\x1b[8m", "nowhere?[8m"},
    {"Missing\x1b[8m", "Missing?[8m"},
    {"tallix\x1b[2J", "tallix?[2J"},
    {"\x1b", "?"},
    // A listing path whose character U+26E0 (E2 9B A0) straddles the banner's
    // cut at 61 bytes: whole it is text, cut it leaves a lone 9B, which an
    // 8-bit terminal takes for the start of a control sequence.
    {std::string(59, 'a') + "\xe2\x9b\xa0.sfv", std::string(59, 'a') + "\xe2\x9b\xa0.sfv"},
    {std::string(59, 'a') + "\xe2\x9b", std::string(59, 'a') + "\xe2?"},
};
std::vector<std::string> listed_names()
{
    std::vector<std::string> names;
    for (const auto& c : SHOWN) {
        if (c.listed) {
            names.push_back(c.name);
        }
    }
    return names;
}
const std::vector<std::string> LISTED = listed_names();

using show_function = std::function<std::string(const std::string&)>;

std::string on_terminal(const std::string& name)
{
    for (const auto& c : SHOWN) {
        if (c.name == name) {
            return c.on_terminal;
        }
    }
    ADD_FAILURE() << "no terminal form for " << ::testing::PrintToString(name);
    return name;
}

std::string as_it_is(const std::string& name)
{
    return name;
}

class OnATerminal : public ::testing::Test {
protected:
    OnATerminal()
    {
        for (const auto& name : LISTED) {
            comment_times.push_back(set_local_mtime(dir.write(name, "123456789"), 2026, 1, 2, 3, 4, 5));
        }
    }

    // Runs argv in the scratch directory with each of standard output and
    // standard error on a terminal or a pipe, all four ways, and compares
    // each stream with what expected gives when names are shown the way
    // that stream should show them: each stream follows its own rule,
    // whatever the other is.
    // A creation's first header line is checked and left out of out.
    void expect_every_way(const std::vector<std::string>& argv,
                          const std::function<expected_run(const show_function&)>& expected, bool unprivileged = false,
                          bool creates = false)
    {
        auto show_for = [](stream_setup stream) {
            return stream == stream_setup::terminal ? show_function(on_terminal) : show_function(as_it_is);
        };
        auto named = [](stream_setup stream) { return stream == stream_setup::terminal ? "a terminal" : "a pipe"; };
        for (stream_setup out_setup : {stream_setup::terminal, stream_setup::capture}) {
            for (stream_setup err_setup : {stream_setup::terminal, stream_setup::capture}) {
                run_request request;
                request.argv = argv;
                request.work_dir = dir.path();
                request.out = out_setup;
                request.err = err_setup;
                request.unprivileged = unprivileged;
                std::time_t before = std::time(nullptr);
                run_result result = run_tallix(request);
                expected_run wanted_out = expected(show_for(out_setup));
                expected_run wanted_err = expected(show_for(err_setup));
                std::string out = creates ? after_timed_header(result.out, before, std::time(nullptr)) : result.out;
                std::string shown = ::testing::PrintToString(argv.back()) + ", standard output on " + named(out_setup) +
                                    ", standard error on " + named(err_setup);
                EXPECT_EQ(result.err, wanted_err.err) << shown;
                EXPECT_EQ(out, wanted_out.out) << shown;
                EXPECT_EQ(result.status, wanted_out.status) << shown;
            }
        }
    }

    scratch_dir dir;
    std::vector<std::string> comment_times;
};

TEST_F(OnATerminal, CreationShowsNamesInTheListingAndItsErrors)
{
    std::vector<std::string> argv = {"tallix"};
    argv.insert(argv.end(), LISTED.begin(), LISTED.end());
    argv.insert(argv.end(), {"missing\x1b[2J", ";\x1b[2J", "line\nfeed"});
    auto expected = [&](const show_function& show) {
        std::string listing = HEADER_LINE_2 + ";\n";
        std::string entries;
        for (std::size_t i = 0; i < LISTED.size(); ++i) {
            listing += ";            9  " + comment_times[i] + " " + show(LISTED[i]) + "\n";
            entries += show(LISTED[i]) + " CBF43926\n";
        }
        return expected_run{error_line(show("missing\x1b[2J"), ENOENT) + "tallix: " + show(";\x1b[2J") +
                                ": cannot be listed: a leading \";\" reads as a comment; prefix it with ./\n" +
                                "tallix: " + show("line\nfeed") + ": cannot be listed: it holds a line feed\n",
                            listing + entries, 1};
    };
    expect_every_way(argv, expected, false, true);
}

TEST_F(OnATerminal, VerificationShowsNamesInEveryReport)
{
    std::string listing;
    for (const auto& name : LISTED) {
        listing += name + " CBF43926\n";
    }
    dir.write("list\x1b[31m.sfv", listing + "missing\x1b[2J 00000000\n");
    dir.write("clear\x1b[2J\x1b[H", "changed");
    dir.write("bad\x1b[31m.sfv", "no-space\n");
    dir.write("lookup.sfv", "Missing\x1b[8m 00000000\n");
    ::chmod(dir.make_dir("sealed\x1b[8m").c_str(), 0111);

    auto report = [](const show_function& show, bool level0) {
        std::string lines;
        for (const auto& name : LISTED) {
            bool changed = name == "clear\x1b[2J\x1b[H";
            if (level0) {
                lines += padded(show(name)) + (changed ? "different CRC\n" : "OK\n");
            } else if (changed) {
                lines += "tallix: " + show(name) + ": Has a different CRC\n";
            }
        }
        return lines +
               (level0 ? padded(show("missing\x1b[2J")) + text_of(ENOENT) : error_line(show("missing\x1b[2J"), ENOENT));
    };
    expect_every_way({"tallix", "-f", "list\x1b[31m.sfv"}, [&](const show_function& show) {
        return expected_run{banner(show("list\x1b[31m.sfv")) + report(show, true), SUMMARY_ERRORS, 1};
    });
    expect_every_way({"tallix", "-q", "-f", "list\x1b[31m.sfv"}, [&](const show_function& show) {
        return expected_run{report(show, false), "", 1};
    });
    expect_every_way({"tallix", "-q", "-f", "bad\x1b[31m.sfv"}, [](const show_function& show) {
        return expected_run{"tallix: " + show("bad\x1b[31m.sfv") + ": incorrect sfv file format\n", "", 1};
    });
    expect_every_way({"tallix", "-q", "-f", "none\x1b[31m.sfv"}, [](const show_function& show) {
        return expected_run{error_line(show("none\x1b[31m.sfv"), ENOENT), "", 1};
    });
    expect_every_way({"tallix", "-q", "-f", "lookup.sfv", "-C", "nowhere\x1b[8m"}, [](const show_function& show) {
        return expected_run{error_line(show("nowhere\x1b[8m"), ENOENT), "", 1};
    });
    expect_every_way(
        {"tallix", "-q", "-i", "-f", dir.path() + "/lookup.sfv", "-C", "sealed\x1b[8m"},
        [](const show_function& show) {
            return expected_run{error_line(show("sealed\x1b[8m"), EACCES) + error_line(show("Missing\x1b[8m"), ENOENT),
                                "", 1};
        },
        true);
}

TEST_F(OnATerminal, BannerShowsThePathAsCut)
{
    const std::string path = std::string(59, 'a') + "\xe2\x9b\xa0.sfv";
    const std::string cut = path.substr(0, 61);
    expect_every_way({"tallix", "-f", path}, [&](const show_function& show) {
        return expected_run{CREDITS + "--( Verifying: " + show(cut) + " )--\n" + error_line(show(path), ENOENT), "", 1};
    });
}

TEST_F(OnATerminal, DiagnosticsShowTheInvocationNameAndTheLetter)
{
    expect_every_way({"tallix\x1b[2J", "-x"}, [](const show_function& show) {
        return expected_run{show("tallix\x1b[2J") + ": illegal option -- x\n" + USAGE_TEXT, "", 1};
    });
    expect_every_way({"tallix", "-\x1b"}, [](const show_function& show) {
        return expected_run{"tallix: illegal option -- " + show("\x1b") + "\n" + USAGE_TEXT, "", 1};
    });
}

} // namespace
