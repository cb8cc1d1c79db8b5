#include "nocase.h"

#include <gtest/gtest.h>

namespace {

struct match_case {
    const char* a;
    const char* b;
    bool match;
};

TEST(NamesMatchNocase, FoldsOnlyAsciiLettersAndSpaceWithUnderscore)
{
    const match_case cases[] = {
        {"My File.TXT", "my_file.txt", true},
        {"a_b", "A B", true},
        {"__  ", " _ _", true},
        {"Zz", "zZ", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"-x", "_x", false},
        {"a b", "a  b", false},
        {"[", "{", false}, // differ in the case bit but are not letters
        {"@", "`", false},
        {"^", "~", false},
        {"\xC9", "\xE9", false}, // Latin-1 E acute in both cases
        {"\xC3\x89", "\xC3\xA9", false},
        {"\xFF", "\xFF", true},
        {"sub/File.txt", "sub/file.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_match_nocase(c.a, c.b), c.match) << c.a << " ~ " << c.b;
        EXPECT_EQ(names_match_nocase(c.b, c.a), c.match) << c.b << " ~ " << c.a;
    }
}

} // namespace
