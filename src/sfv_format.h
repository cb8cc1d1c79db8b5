// The form of a listing, read and written: how it is read, in blocks with
// read(2), a line at a time; which lines are comments, and how an entry
// splits into a file name and an expected checksum; how entry and comment
// lines are written, and which names an entry line can hold.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "common.h"

// The longest line a listing may hold, its line ending (a line feed, or a
// carriage return and a line feed) not counted. The reader never keeps
// more, so reading any listing takes bounded memory.
inline constexpr std::size_t MAX_LISTING_LINE = 1U << 20;

// Listings saved by some Windows tools start with a UTF-8 byte-order mark,
// which the reader leaves out of the first line.
inline constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The most of a listing that the reader asks for at a time, once it has
// read a few smaller blocks; only a line longer than this grows its buffer
// further, up to the cap and its line ending.
inline constexpr std::size_t LISTING_BLOCK = 1U << 16;

// The reader's buffer at first. It doubles with each read up to
// LISTING_BLOCK, so that a short listing takes little memory.
inline constexpr std::size_t FIRST_LISTING_BLOCK = 1U << 10;

// A listing open for reading (fd, which it does not own), and what has been
// read of it: the bytes in data from begin to end are not yet taken as
// lines, and the first scanned of them hold no line feed.
struct listing_reader {
    explicit listing_reader(int listing) : fd(listing) {}

    int fd;
    std::unique_ptr<char[]> data;
    std::size_t capacity = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t scanned = 0;
    bool at_start = true; // no line has been taken yet
    bool at_end = false;  // a read has found the end of the listing
};

enum class line_read {
    line,     // a line, with its line feed unless it is the last and has none
    too_long, // MAX_LISTING_LINE bytes and more before the line ending; the rest is left unread
    end,      // the end of the listing, before any byte of a line
};

struct listing_line {
    line_read read = line_read::end;
    // The line's bytes, a byte-order mark at the listing's start left out;
    // they stay valid until the next read.
    std::string_view text;
};

// Reads the next line of the listing into line. Only a line feed ends a
// line. Returns 0, or the error number of a read that failed or of a line
// that could not be stored (ENOMEM), with line left alone and the line
// lost. A listing of nothing but the byte-order mark has no lines. A line
// is given as soon as its line feed has been read, so that a listing on a
// pipe is verified as it arrives; and nothing past the cap of a line too
// long is read.
[[nodiscard]] error_number read_listing_line(listing_reader& reader, listing_line& line);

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
// The checksum text is read as strtoul() reads it in base 16 (leading white
// space, an optional sign, where "-" negates modulo 2^32, an optional "0x",
// digits up to the first non-digit, 0 when there are none).
[[nodiscard]] line_kind parse_listing_line(std::string_view line, listing_entry& entry);

// A line as read: one too long for a listing is malformed, any other is
// parsed as its text is.
[[nodiscard]] line_kind parse_listing_line(const listing_line& line, listing_entry& entry);

// Appends to line the entry line for name: the name, one space, the
// checksum as eight upper-case hexadecimal digits and a line feed.
void append_entry_line(std::string& line, std::string_view name, std::uint32_t crc);

// Appends to line the comment line that describes a file: ";", its size
// right-aligned in 13 columns (wider when it has more digits), two spaces,
// its modification time as hh:mm.ss, a space, the date as yyyy-mm-dd (each
// field at least two digits, a negative year with its sign), a space, name
// and a line feed; the bytes that printf's ";%13jd  %02d:%02d.%02d
// %02jd-%02d-%02d %s\n" gives.
void append_comment_line(std::string& line, std::intmax_t size, const std::tm& modified, std::string_view name);

// Why a listing cannot hold a name, if it cannot. A line feed would end
// the line inside the name; a leading ";" or carriage return makes the
// line a comment; a name too long makes a line that the reader refuses.
enum class unlistable {
    none, // the entry line reads back as exactly that name and checksum
    line_feed,
    leading_semicolon,
    leading_carriage_return,
    too_long,
};

// Whether a listing can hold name (the text of a C string, so without NUL
// bytes).
[[nodiscard]] unlistable unlistable_reason(std::string_view name);

// The reason worded for an error line.
[[nodiscard]] const char* unlistable_text(unlistable reason);
