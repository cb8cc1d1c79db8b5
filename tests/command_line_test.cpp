// The command line as a whole: diagnostics, the usage text and which mode runs.
#include <gtest/gtest.h>

#include <ctime>

#include "listing_expect.h"
#include "report_text.h"
#include "run_tallix.h"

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
    for (const char* name : {"a.bin", "-q", "-", "list.sfv"}) {
        dir.write(name, "x");
    }
    struct operand_case {
        std::vector<std::string> arguments;
        std::string entries;
    };
    const operand_case cases[] = {
        {{"a.bin", "-q"}, "a.bin\n-q\n"},
        {{"--", "-q"}, "-q\n"},
        {{"-", "-q"}, "-\n-q\n"},
        {{"-Cf", "list.sfv"}, "list.sfv\n"},
        {{"-i", "-C", "nowhere", "-qqq", "a.bin"}, "a.bin\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listed_entries(c.arguments, dir.path()), c.entries) << c.arguments.front();
    }
}

} // namespace
