#include "sfv_format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "common.h"

namespace {

constexpr std::size_t CHECKSUM_TEXT_LENGTH = 8;

// What an entry line holds besides the name, its line feed not counted:
// the space and the checksum.
constexpr std::size_t ENTRY_LINE_OVERHEAD = 1 + CHECKSUM_TEXT_LENGTH;

} // namespace

int read_listing_line(std::FILE* listing, std::string& line, line_read& read)
{
    line.clear();
    // Byte by byte, since only that both stops at the limit and keeps NUL
    // bytes, which a line may hold after its first one.
    recoverable_allocations line_may_not_fit;
    try {
        for (;;) {
            int byte = getc_unlocked(listing);
            if (byte == EOF) {
                // A stream's error flag without an error number would
                // otherwise read as success.
                if (std::ferror(listing) != 0) {
                    return errno != 0 ? errno : EIO;
                }
                read = line.empty() ? line_read::end : line_read::line;
                return 0;
            }
            if (byte == '\n') {
                line.push_back('\n');
                read = line_read::line;
                return 0;
            }
            // The cap counts a line without its ending, so that a listing
            // reads the same with Windows line endings: only a carriage
            // return and a line feed may follow a line at the cap.
            if (line.size() == MAX_LISTING_LINE) {
                if (byte == '\r' && getc_unlocked(listing) == '\n') {
                    line.append("\r\n");
                    read = line_read::line;
                    return 0;
                }
                read = line_read::too_long;
                return 0;
            }
            line.push_back(static_cast<char>(byte));
        }
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
}

std::uint32_t parse_checksum_text(std::string_view text)
{
    std::array<char, CHECKSUM_TEXT_LENGTH + 1> terminated{};
    std::size_t length = std::min(text.size(), CHECKSUM_TEXT_LENGTH);
    std::copy_n(text.begin(), length, terminated.begin());
    // strtoul works in unsigned long; keeping the low 32 bits makes a
    // negated value wrap modulo 2^32, as "-1" giving FFFFFFFF needs.
    return static_cast<std::uint32_t>(std::strtoul(terminated.data(), nullptr, 16));
}

line_kind parse_listing_line(std::string_view line, listing_entry& entry)
{
    line = line.substr(0, line.find('\0'));
    if (!line.empty() && (line.front() == ';' || line.front() == '\n' || line.front() == '\r')) {
        return line_kind::skipped;
    }
    std::size_t last_space = line.rfind(' ');
    if (last_space == std::string_view::npos) {
        return line_kind::malformed;
    }
    entry.name = line.substr(0, last_space);
    entry.expected_crc = parse_checksum_text(line.substr(last_space + 1));
    return line_kind::entry;
}

std::string entry_line(std::string_view name, std::uint32_t crc)
{
    std::array<char, CHECKSUM_TEXT_LENGTH + 1> digits{};
    std::snprintf(digits.data(), digits.size(), "%.8lX", static_cast<unsigned long>(crc));
    std::string line(name);
    line.append(" ").append(digits.data()).append("\n");
    return line;
}

const char* unlistable_reason(std::string_view name)
{
    if (name.find('\n') != std::string_view::npos) {
        return "cannot be listed: it holds a line feed";
    }
    if (name.starts_with(';')) {
        return "cannot be listed: a leading \";\" reads as a comment; prefix it with ./";
    }
    if (name.starts_with('\r')) {
        return "cannot be listed: a leading carriage return reads as a blank line; prefix it with ./";
    }
    if (name.size() > MAX_LISTING_LINE - ENTRY_LINE_OVERHEAD) {
        return "cannot be listed: its entry line would be longer than 1 MiB";
    }
    return nullptr;
}
