#include "terminal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct shown_case {
    std::string name;
    std::string shown;
};

TEST(TerminalSafe, ReplacesWhatDrivesATerminalByteForByte)
{
    const shown_case cases[] = {
        // Text, UTF-8 of every length, and bytes that no rule touches.
        {"plain name.txt", "plain name.txt"},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\xa0nbsp \xc3\xbf", "\xc2\xa0nbsp \xc3\xbf"},
        {"\xff\xfe\xa0\xc2", "\xff\xfe\xa0\xc2"},
        {"\0x"s, "\0x"s},
        // C0 controls and DEL.
        {"\x01\x07\x08\t\n\x0b\x0c\r\x1b\x1f\x7f", "???????????"},
        {"title\x1b]0;owned\a", "title?]0;owned?"},
        {"clear\x1b[2J\x1b[H", "clear?[2J?[H"},
        {"fake\rOK", "fake?OK"},
        // C1 controls in UTF-8 form, and beside their neighbours.
        {"\xc2\x80\xc2\x9b\xc2\x9d\xc2\x9f", "????????"},
        {"\xc2\x7f\xc2\xa0", "\xc2?\xc2\xa0"},
        // Bytes 80 to 9F outside a well-formed sequence: lone continuation
        // bytes, overlong forms, surrogates, past U+10FFFF, and sequences
        // cut short by another byte or by the end of the name.
        {"\x80\x9b\x9f\xa0\xbf", "???\xa0\xbf"},
        {"\xc0\x80", "\xc0?"},
        {"\xc1\x9b", "\xc1?"},
        {"\xe0\x80\x80", "\xe0??"},
        {"\xe0\x9f\xbf", "\xe0?\xbf"},
        {"\xed\xa0\x80", "\xed\xa0?"},
        {"\xf0\x80\x80\x80", "\xf0???"},
        {"\xf0\x8f\xbf\xbf", "\xf0?\xbf\xbf"},
        {"\xf4\x90\x80\x80", "\xf4???"},
        {"\xf5\x80\x80\x80", "\xf5???"},
        {"\xe1\x80"
         "a",
         "\xe1?a"},
        {"\xe1\x80", "\xe1?"},
        {"\xf1\x80\x80", "\xf1??"},
        {"\xc2", "\xc2"},
        {"\xc2\xc2\x80", "\xc2??"},
        // Well-formed sequences whose continuation bytes lie in 80 to 9F
        // stand for ordinary characters and stay.
        {"\xe1\x80\x80 \xe2\x80\x9c \xed\x9f\xbf", "\xe1\x80\x80 \xe2\x80\x9c \xed\x9f\xbf"},
        {"\xf0\x90\x80\x80 \xf1\x80\x80\x80 \xf4\x8f\x9f\x9f", "\xf0\x90\x80\x80 \xf1\x80\x80\x80 \xf4\x8f\x9f\x9f"},
        {"\xe0\xa0\x80", "\xe0\xa0\x80"},
    };
    for (const auto& c : cases) {
        std::string shown = terminal_safe(c.name);
        EXPECT_EQ(shown, c.shown) << ::testing::PrintToString(c.name);
        EXPECT_EQ(terminal_safe(shown), shown) << ::testing::PrintToString(c.name);
    }
}

} // namespace
