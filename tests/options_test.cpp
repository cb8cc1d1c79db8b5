#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// What the reader returned, one token per call: a letter with its value as
// "C=dir", "?x" for an illegal letter, ":C" for a missing value, and
// finally "@N" with the index of the first operand. argc defaults to the
// whole vector.
std::string read_all(std::vector<const char*> argv, int argc = -1)
{
    if (argc < 0) {
        argc = static_cast<int>(argv.size());
    }
    argv.push_back(nullptr);
    option_reader reader;
    std::string tokens;
    for (;;) {
        int result = next_option(reader, argc, argv.data(), "iC:f:qv");
        if (!tokens.empty()) {
            tokens += ' ';
        }
        if (result == OPTIONS_END) {
            return tokens + "@" + std::to_string(reader.next_index);
        }
        if (result == OPTION_ILLEGAL) {
            tokens += std::string("?") + reader.offending;
        } else if (result == OPTION_MISSING_VALUE) {
            tokens += std::string(":") + reader.offending;
        } else {
            tokens += static_cast<char>(result);
            if (result == 'C' || result == 'f') {
                tokens += std::string("=") + reader.value;
            }
        }
        if (result == OPTION_ILLEGAL || result == OPTION_MISSING_VALUE) {
            return tokens;
        }
    }
}

struct reader_case {
    std::vector<const char*> argv;
    const char* expected;
};

TEST(OptionReader, FollowsPosixConventionsWithoutReordering)
{
    const reader_case cases[] = {
        {{}, "@1"},
        {{"tallix"}, "@1"},
        {{"tallix", "a.bin"}, "@1"},
        {{"tallix", "-iq", "a.bin"}, "i q @2"},
        {{"tallix", "a.bin", "-q"}, "@1"},
        {{"tallix", "--", "-q"}, "@2"},
        {{"tallix", "-", "-q"}, "@1"},
        {{"tallix", "-Cdir", "-fx.sfv"}, "C=dir f=x.sfv @3"},
        {{"tallix", "-C", "dir", "-f", "x.sfv", "b"}, "C=dir f=x.sfv @5"},
        {{"tallix", "-f", "-q"}, "f=-q @3"},
        {{"tallix", "-C", "--", "-q"}, "C=-- q @4"},
        {{"tallix", "-Cf", "list.sfv"}, "C=f @2"},
        {{"tallix", "-iCf", "x"}, "i C=f @2"},
        {{"tallix", "-qf", ""}, "q f= @3"},
        {{"tallix", "-qv", "-vq"}, "q v v q @3"},
        {{"tallix", "-C"}, ":C"},
        {{"tallix", "-qf"}, "q :f"},
        {{"tallix", "-x", "-q"}, "?x"},
        {{"tallix", "-q:"}, "q ?:"},
        {{"tallix", "--help"}, "?-"},
        {{"tallix", "-q", "---"}, "q ?-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.argv), c.expected) << "argv of " << c.argv.size();
    }
}

// argc bounds what is read even where argv goes on.
TEST(OptionReader, ReadsNothingPastArgc)
{
    const std::pair<reader_case, int> cases[] = {
        {{{"tallix", "-C", "dir"}, ":C"}, 2},
        {{{"tallix", "-q", "-i"}, "q @2"}, 2},
        {{{"tallix", "-q"}, "@1"}, 0},
    };
    for (const auto& [c, argc] : cases) {
        EXPECT_EQ(read_all(c.argv, argc), c.expected) << "argc " << argc;
    }
}

} // namespace
