// Whether an entry line that creation writes reads back: the property that
// makes every listing tallix writes verify as exactly the entries it holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "descriptors.h"
#include "memory_file.h"
#include "sfv_format.h"

// True when the entry line for name and crc, read as a listing through the
// line reader and the line parser, gives one entry with exactly that name
// and checksum, and nothing after it. As in every listing that tallix
// writes, a comment comes first, so the entry is never the listing's start.
inline bool entry_line_reads_back(std::string_view name, std::uint32_t crc)
{
    std::string line = ";\n";
    append_entry_line(line, name, crc);
    unique_fd listing = memory_file(line);
    listing_reader reader(listing.get());
    listing_line comment;
    listing_entry skipped;
    listing_line first;
    listing_entry entry;
    bool one_entry =
        read_listing_line(reader, comment) == 0 && parse_listing_line(comment, skipped) == line_kind::skipped &&
        read_listing_line(reader, first) == 0 && first.read == line_read::line &&
        parse_listing_line(first, entry) == line_kind::entry && entry.name == name && entry.expected_crc == crc;
    listing_line rest;
    rest.read = line_read::line;
    bool nothing_after = read_listing_line(reader, rest) == 0 && rest.read == line_read::end;
    return one_entry && nothing_after;
}
