// Whether an entry line that creation writes reads back: the property that
// makes every listing tallix writes verify as exactly the entries it holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sfv_format.h"

// True when the entry line for name and crc, read as a listing through the
// line reader and the line parser, gives one entry with exactly that name
// and checksum, and nothing after it.
inline bool entry_line_reads_back(std::string_view name, std::uint32_t crc)
{
    std::string line = entry_line(std::string(name), crc);
    std::FILE* listing = ::fmemopen(line.data(), line.size(), "r");
    if (listing == nullptr) {
        throw std::runtime_error("fmemopen failed");
    }
    std::string first;
    std::string rest;
    line_read first_read = line_read::end;
    line_read rest_read = line_read::line;
    bool one_line = read_listing_line(listing, first, first_read) == 0 && first_read == line_read::line &&
                    read_listing_line(listing, rest, rest_read) == 0 && rest_read == line_read::end;
    std::fclose(listing);
    listing_entry entry;
    return one_line && parse_listing_line(first, entry) == line_kind::entry && entry.name == name &&
           entry.expected_crc == crc;
}
