// Writing a new listing for the files named on the command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Writes the listing for names (at least one, in command-line order) to
// standard output and reports each file that cannot be checksummed. Returns
// 0 when every file was checksummed, 1 otherwise.
[[nodiscard]] int create_listing(std::span<const char* const> names);

// Where creation puts its lines together: kept from line to line, so that
// a run allocates for its longest name only, not once for every file.
struct line_storage {
    std::string shown; // a name made safe for standard output, where that is a terminal
    std::string line;
};

// The entry line for name and crc on standard output, the name shown as a
// terminal may be shown it.
void print_entry_line(line_storage& storage, std::string_view name, std::uint32_t crc);
