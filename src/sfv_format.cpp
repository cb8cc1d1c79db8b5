#include "sfv_format.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "local_time.h"
#include "out_of_memory.h"

namespace {

constexpr std::size_t CHECKSUM_TEXT_LENGTH = 8;

// What an entry line holds besides the name, its line feed not counted:
// the space and the checksum.
constexpr std::size_t ENTRY_LINE_OVERHEAD = 1 + CHECKSUM_TEXT_LENGTH;

// The columns of a comment line's size field.
constexpr std::size_t COMMENT_SIZE_WIDTH = 13;

// The longest decimal text of a std::intmax_t: a sign and the digits of the
// largest magnitude.
constexpr std::size_t DECIMAL_TEXT_MAX = std::numeric_limits<std::uintmax_t>::digits10 + 2;

// A comment line up to its name: ";", the size, two spaces and the six
// fields of the time and date, each with the character that follows it.
constexpr std::size_t COMMENT_PREFIX_MAX =
    1 + std::max(COMMENT_SIZE_WIDTH, DECIMAL_TEXT_MAX) + 2 + 6 * (DECIMAL_TEXT_MAX + 1);

// Writes value in decimal at out, at least width characters, as printf
// writes it: with fill ' ' the padding goes before the sign ("%13jd"),
// with fill '0' between the sign and the digits ("%02jd"). Returns the end
// of what it wrote, at most max(width, DECIMAL_TEXT_MAX) characters.
char* put_decimal(char* out, std::intmax_t value, std::size_t width, char fill)
{
    std::array<char, DECIMAL_TEXT_MAX> digits{};
    // Negated as unsigned, so that the most negative value has a magnitude.
    std::uintmax_t magnitude = value < 0 ? 0 - static_cast<std::uintmax_t>(value) : static_cast<std::uintmax_t>(value);
    char* end = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr;
    std::size_t length = static_cast<std::size_t>(end - digits.data()) + (value < 0 ? 1 : 0);
    std::size_t padding = width > length ? width - length : 0;
    if (fill == ' ') {
        out = std::fill_n(out, padding, ' ');
    }
    if (value < 0) {
        *out++ = '-';
    }
    if (fill == '0') {
        out = std::fill_n(out, padding, '0');
    }
    return std::copy(digits.data(), end, out);
}

// A field of the time or date, at least two digits, beyond two digits or
// below zero, and the character after it: printf's corner cases.
[[gnu::noinline]] char* put_wide_field(char* out, std::intmax_t value, char after)
{
    out = put_decimal(out, value, 2, '0');
    *out++ = after;
    return out;
}

// A field of the time or date, at least two digits, and the character after
// it. Hours, minutes, seconds, months and days always take the short way,
// which is kept small enough to be inlined at each of their five places.
char* put_field(char* out, std::intmax_t value, char after)
{
    if (value >= 0 && value < 100) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        out[2] = after;
        return out + 3;
    }
    return put_wide_field(out, value, after);
}

// The year and the character after it, as put_field writes it; a year of
// four digits, as every file of this era has, without a call.
char* put_year(char* out, std::intmax_t year, char after)
{
    if (year >= 1000 && year < 10000) {
        auto digits = static_cast<unsigned>(year);
        out[0] = static_cast<char>('0' + digits / 1000);
        out[1] = static_cast<char>('0' + digits / 100 % 10);
        out[2] = static_cast<char>('0' + digits / 10 % 10);
        out[3] = static_cast<char>('0' + digits % 10);
        out[4] = after;
        return out + 5;
    }
    return put_field(out, year, after);
}

// The size field of a comment line, as "%13jd" writes it.
char* put_size(char* out, std::intmax_t size)
{
    // Every size below 10^13 fills the field exactly: its digits are
    // written from the field's end, with spaces before them.
    constexpr std::intmax_t FIELD_LIMIT = 10'000'000'000'000;
    if (size < 0 || size >= FIELD_LIMIT) {
        return put_decimal(out, size, COMMENT_SIZE_WIDTH, ' ');
    }
    char* end = out + COMMENT_SIZE_WIDTH;
    std::fill(out, end, ' ');
    auto rest = static_cast<std::uintmax_t>(size);
    char* digit = end;
    do {
        *--digit = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return end;
}

// The white space that strtoul skips in the C locale, which tallix never
// leaves.
bool is_c_space(char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// The value of each byte as a hexadecimal digit, -1 for any other byte: one
// load a character, for the checksum of every entry.
constexpr std::array<signed char, 256> HEX_DIGIT_VALUES = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit) {
        values['0' + digit] = static_cast<signed char>(digit);
    }
    for (int digit = 0; digit < 6; ++digit) {
        values['a' + digit] = static_cast<signed char>(10 + digit);
        values['A' + digit] = static_cast<signed char>(10 + digit);
    }
    return values;
}();

int hex_digit_value(char byte)
{
    return HEX_DIGIT_VALUES[static_cast<unsigned char>(byte)];
}

// Adds to value the hexadecimal digits at the start of text, the first
// digit highest, up to the first byte that is none. Returns how many it
// read.
std::size_t add_hex_digits(std::string_view text, std::uint32_t& value)
{
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        int digit = hex_digit_value(text[at]);
        if (digit < 0) {
            break;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return at;
}

// As strtoul(text, nullptr, 16) reads at most the first eight characters,
// kept to the low 32 bits, written out since it runs once for every entry:
// eight characters hold no value that overflows, and a negated one wraps
// modulo 2^32, as "-1" giving FFFFFFFF needs.
std::uint32_t parse_checksum_text(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), CHECKSUM_TEXT_LENGTH));
    std::size_t at = 0;
    while (at < text.size() && is_c_space(text[at])) {
        ++at;
    }
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        ++at;
    }
    // "0x" with no digit after it reads as the 0 before the x.
    if (text.size() - at >= 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        at += 2;
    }
    std::uint32_t value = 0;
    add_hex_digits(text.substr(at), value);
    return negative ? 0 - value : value;
}

// Splits an entry line as tallix writes it (after its name, a space, eight
// hexadecimal digits and the line ending, a carriage return and a line
// feed, a line feed, or none) without the general way's search and checks:
// no space can follow the one before the digits, which are read whole.
// False for any other line.
[[nodiscard]] bool split_written_entry(std::string_view line, listing_entry& entry)
{
    std::size_t ending = line.ends_with("\r\n") ? 2 : line.ends_with('\n') ? 1 : 0;
    if (line.size() < ending + ENTRY_LINE_OVERHEAD) {
        return false;
    }
    std::size_t space = line.size() - ending - ENTRY_LINE_OVERHEAD;
    std::uint32_t value = 0;
    if (line[space] != ' ' ||
        add_hex_digits(line.substr(space + 1, CHECKSUM_TEXT_LENGTH), value) != CHECKSUM_TEXT_LENGTH) {
        return false;
    }
    entry.name = line.substr(0, space);
    entry.expected_crc = value;
    return true;
}

// The most of a line that the reader ever holds: a line at the cap, a
// carriage return and a line feed.
constexpr std::size_t LONGEST_HELD_LINE = MAX_LISTING_LINE + 2;

// Doubles the buffer, keeping the bytes not yet taken. Returns 0, or ENOMEM.
[[nodiscard]] error_number grow_buffer(listing_reader& reader)
{
    std::size_t grown = std::min(std::max(2 * reader.capacity, FIRST_LISTING_BLOCK), LONGEST_HELD_LINE);
    recoverable_allocations line_may_not_fit;
    try {
        auto data = std::make_unique_for_overwrite<char[]>(grown);
        std::copy_n(reader.data.get(), reader.end, data.get());
        reader.data = std::move(data);
        reader.capacity = grown;
        return 0;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

// Moves the bytes not yet taken to the start of the buffer, grows it, and
// reads once after them. Returns 0 (at_end set when the read found the
// end), or the error number of the read, or ENOMEM for a buffer full of a
// line that could not grow.
[[nodiscard]] error_number read_more(listing_reader& reader)
{
    std::size_t pending = reader.end - reader.begin;
    if (reader.begin > 0) {
        std::memmove(reader.data.get(), reader.data.get() + reader.begin, pending);
        reader.begin = 0;
        reader.end = pending;
    }
    // Below a block, a buffer that cannot grow still serves: reads are
    // only smaller.
    bool full = reader.end == reader.capacity;
    if (full || reader.capacity < LISTING_BLOCK) {
        if (error_number error = grow_buffer(reader); error != 0 && full) {
            return error;
        }
    }
    ssize_t count = ::read(reader.fd, reader.data.get() + reader.end, reader.capacity - reader.end);
    if (count < 0) {
        return errno;
    }
    reader.at_end = count == 0;
    reader.end += static_cast<std::size_t>(count);
    return 0;
}

// Takes the first length bytes not yet taken as the line read.
listing_line take_line(listing_reader& reader, line_read read, std::size_t length)
{
    std::string_view text(reader.data.get() + reader.begin, length);
    reader.begin += length;
    reader.scanned = 0;
    return {read, text};
}

// Takes the next line when its line feed is among the pending bytes. The
// cap counts a line without its ending, so that a listing reads the same
// with Windows line endings: a line feed may stand at most one byte past
// the cap, right after a carriage return there, which the caller sees to.
[[nodiscard]] bool take_line_with_feed(listing_reader& reader, listing_line& line)
{
    const char* pending = reader.data.get() + reader.begin;
    std::size_t searched = std::min(reader.end - reader.begin, MAX_LISTING_LINE + 1);
    if (reader.scanned < searched) {
        const void* feed = std::memchr(pending + reader.scanned, '\n', searched - reader.scanned);
        if (feed != nullptr) {
            line = take_line(reader, line_read::line,
                             static_cast<std::size_t>(static_cast<const char*>(feed) - pending) + 1);
            return true;
        }
        reader.scanned = searched;
    }
    return false;
}

// Decides a line with more pending bytes than the cap and no line feed
// within it: a line when a carriage return and a line feed follow the cap,
// otherwise too long. False while the byte after a carriage return there
// has yet to come.
[[nodiscard]] bool settle_line_past_cap(listing_reader& reader, listing_line& line)
{
    const char* pending = reader.data.get() + reader.begin;
    bool carriage_return = pending[MAX_LISTING_LINE] == '\r';
    if (carriage_return && reader.end - reader.begin == MAX_LISTING_LINE + 1) {
        return false;
    }
    line = carriage_return && pending[MAX_LISTING_LINE + 1] == '\n'
               ? take_line(reader, line_read::line, LONGEST_HELD_LINE)
               : listing_line{line_read::too_long, {}};
    return true;
}

// The next line of the listing, as read_listing_line reads it but for the
// byte-order mark.
[[nodiscard]] error_number read_raw_line(listing_reader& reader, listing_line& line)
{
    for (;;) {
        if (take_line_with_feed(reader, line)) {
            return 0;
        }
        std::size_t length = reader.end - reader.begin;
        bool past_cap = length > MAX_LISTING_LINE;
        if (past_cap && settle_line_past_cap(reader, line)) {
            return 0;
        }
        if (reader.at_end) {
            // A line at the cap with a carriage return after it and nothing
            // more is too long.
            line = length == 0 ? listing_line{line_read::end, {}}
                   : past_cap  ? listing_line{line_read::too_long, {}}
                               : take_line(reader, line_read::line, length);
            return 0;
        }
        if (error_number error = read_more(reader); error != 0) {
            // Whatever keeps a line feed from following the carriage return
            // after a line at the cap makes that line too long.
            if (past_cap) {
                line = {line_read::too_long, {}};
                return 0;
            }
            return error;
        }
    }
}

// Appends a line of head_length bytes of head and then tail, put together
// in place: a line is written for every file, and each append to a string
// checks its capacity.
void append_line(std::string& line, const char* head, std::size_t head_length, std::string_view tail)
{
    std::size_t start = line.size();
    line.resize(start + head_length + tail.size());
    char* out = std::copy_n(head, head_length, line.data() + start);
    std::copy(tail.begin(), tail.end(), out);
}

} // namespace

error_number read_listing_line(listing_reader& reader, listing_line& line)
{
    listing_line read;
    if (error_number error = read_raw_line(reader, read); error != 0) {
        return error;
    }
    if (reader.at_start && read.read == line_read::line && read.text.starts_with(BYTE_ORDER_MARK)) {
        read.text.remove_prefix(BYTE_ORDER_MARK.size());
        // The mark alone can only be the whole of the listing, with no
        // line after it.
        if (read.text.empty()) {
            return read_listing_line(reader, line);
        }
    }
    reader.at_start = false;
    line = read;
    return 0;
}

line_kind parse_listing_line(std::string_view line, listing_entry& entry)
{
    // Looked at before the line is cut at its first NUL, which leaves its
    // first byte as it is unless that byte is the NUL: a listing's comment
    // lines, one for every file that tallix lists, are never searched.
    if (!line.empty() && (line.front() == ';' || line.front() == '\n' || line.front() == '\r')) {
        return line_kind::skipped;
    }
    line = line.substr(0, line.find('\0'));
    if (split_written_entry(line, entry)) {
        return line_kind::entry;
    }
    std::size_t last_space = line.rfind(' ');
    if (last_space == std::string_view::npos) {
        return line_kind::malformed;
    }
    entry.name = line.substr(0, last_space);
    entry.expected_crc = parse_checksum_text(line.substr(last_space + 1));
    return line_kind::entry;
}

line_kind parse_listing_line(const listing_line& line, listing_entry& entry)
{
    // No listing that tallix writes holds such a line, and reading on
    // would let a single line take any amount of memory.
    if (line.read == line_read::too_long) {
        return line_kind::malformed;
    }
    return parse_listing_line(line.text, entry);
}

void append_entry_line(std::string& line, std::string_view name, std::uint32_t crc)
{
    std::array<char, ENTRY_LINE_OVERHEAD + 1> end; // every byte written below
    end.front() = ' ';
    for (std::size_t digit = 0; digit < CHECKSUM_TEXT_LENGTH; ++digit) {
        end[1 + digit] = "0123456789ABCDEF"[(crc >> (4 * (CHECKSUM_TEXT_LENGTH - 1 - digit))) & 0xF];
    }
    end.back() = '\n';
    append_line(line, name.data(), name.size(), std::string_view(end.data(), end.size()));
}

void append_comment_line(std::string& line, std::intmax_t size, const std::tm& modified, std::string_view name)
{
    std::array<char, COMMENT_PREFIX_MAX> prefix; // written up to out below
    char* out = prefix.data();
    *out++ = ';';
    out = put_size(out, size);
    *out++ = ' ';
    *out++ = ' ';
    out = put_field(out, modified.tm_hour, ':');
    out = put_field(out, modified.tm_min, '.');
    out = put_field(out, modified.tm_sec, ' ');
    out = put_year(out, calendar_year(modified), '-');
    out = put_field(out, std::intmax_t{modified.tm_mon} + 1, '-');
    out = put_field(out, modified.tm_mday, ' ');
    append_line(line, prefix.data(), static_cast<std::size_t>(out - prefix.data()), name);
    line.push_back('\n');
}

unlistable unlistable_reason(std::string_view name)
{
    if (name.find('\n') != std::string_view::npos) {
        return unlistable::line_feed;
    }
    if (name.starts_with(';')) {
        return unlistable::leading_semicolon;
    }
    if (name.starts_with('\r')) {
        return unlistable::leading_carriage_return;
    }
    if (name.size() > MAX_LISTING_LINE - ENTRY_LINE_OVERHEAD) {
        return unlistable::too_long;
    }
    return unlistable::none;
}

const char* unlistable_text(unlistable reason)
{
    switch (reason) {
    case unlistable::none:
        break;
    case unlistable::line_feed:
        return "cannot be listed: it holds a line feed";
    case unlistable::leading_semicolon:
        return "cannot be listed: a leading \";\" reads as a comment; prefix it with ./";
    case unlistable::leading_carriage_return:
        return "cannot be listed: a leading carriage return reads as a blank line; prefix it with ./";
    case unlistable::too_long:
        return "cannot be listed: its entry line would be longer than 1 MiB";
    }
    return "";
}
