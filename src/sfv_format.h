// How lines of a listing are read: which are comments, and how an entry
// splits into a file name and an expected checksum.
#pragma once

#include <cstdint>
#include <string_view>

enum class line_kind {
    skipped,   // a comment or a blank line
    entry,     // a file name and its checksum
    malformed, // holds no space: the listing is not one tallix can read
};

struct listing_entry {
    std::string_view name; // points into the line
    std::uint32_t expected_crc = 0;
};

// Reads one line as the reader of a listing sees it, line feed included if
// it has one. A line counts only up to its first NUL byte. It is skipped when
// it begins with ";", a line feed or a carriage return; otherwise it must
// hold a space, and it splits at the last one: the name is everything before
// it, unchanged, and the checksum is read from at most the eight characters
// after it, so a trailing carriage return or anything past the eighth
// character is ignored.
line_kind parse_listing_line(std::string_view line, listing_entry& entry);

// Converts checksum text as strtoul() does in base 16 (leading white space,
// an optional sign, where "-" negates modulo 2^32, an optional "0x", digits
// up to the first non-digit, 0 when there are none), over at most the first
// eight characters of text.
std::uint32_t parse_checksum_text(std::string_view text);
