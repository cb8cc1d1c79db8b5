#include "sfv_format.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr std::size_t CHECKSUM_TEXT_LENGTH = 8;

} // namespace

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
