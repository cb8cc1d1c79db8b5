// Feeds arbitrary bytes to the listing line parser as one line, and checks
// its answer against the reading rules applied here another way, in one
// walk forward over the bytes: which lines are skipped or malformed, where
// an entry splits, and what strtoul() in base 16 makes of the checksum
// text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sfv_format.h"

namespace {

void check(bool holds, const char* rule, std::string_view line)
{
    if (!holds) {
        std::fprintf(stderr, "parse_listing_line breaks the rule: %s (line of %zu bytes)\n", rule, line.size());
        std::abort();
    }
}

int hex_digit_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// What strtoul(text, nullptr, 16) gives for the first eight characters of
// text, reduced modulo 2^32: white space, a sign, a "0x" and the digits up
// to the first non-digit. Skipping "0x" before a non-digit gives the same 0
// that strtoul gives by reading the "0" alone.
std::uint32_t expected_checksum(std::string_view text)
{
    text = text.substr(0, 8);
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos) {
        return 0;
    }
    bool negative = text[at] == '-';
    if (text[at] == '-' || text[at] == '+') {
        ++at;
    }
    if (text.substr(at, 2) == "0x" || text.substr(at, 2) == "0X") {
        at += 2;
    }
    std::uint32_t value = 0;
    for (; at < text.size() && hex_digit_value(text[at]) >= 0; ++at) {
        value = value * 16 + static_cast<std::uint32_t>(hex_digit_value(text[at]));
    }
    return negative ? 0U - value : value;
}

// The reading as a walk that never looks back: the line ends at its first
// NUL, its first byte alone can make it a comment, and every space on the
// way moves the split to itself.
struct walked_line {
    line_kind kind = line_kind::malformed;
    std::size_t split = 0;  // where the last space stands
    std::size_t length = 0; // up to the first NUL
};

walked_line walk(std::string_view input)
{
    walked_line walked;
    for (std::size_t at = 0; at < input.size() && input[at] != '\0'; ++at) {
        if (at == 0 && (input[at] == ';' || input[at] == '\n' || input[at] == '\r')) {
            return {line_kind::skipped, 0, 0};
        }
        if (input[at] == ' ') {
            walked.kind = line_kind::entry;
            walked.split = at;
        }
        walked.length = at + 1;
    }
    return walked;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    listing_entry entry;
    line_kind kind = parse_listing_line(input, entry);

    walked_line walked = walk(input);
    check(kind == walked.kind,
          "a line starting with ';', LF or CR is skipped; any other is an entry where it holds a space before its "
          "first NUL, and malformed where it does not",
          input);
    if (kind != line_kind::entry) {
        return 0;
    }
    check(entry.name.data() == input.data() && entry.name.size() == walked.split,
          "the name is everything before the last space", input);
    check(entry.expected_crc == expected_checksum(input.substr(walked.split + 1, walked.length - walked.split - 1)),
          "the checksum is strtoul's reading of at most eight characters after it", input);
    return 0;
}
