// Writing a new listing for the files named on the command line.
#pragma once

#include <cstdint>
#include <span>

// Writes the listing for names (at least one, in command-line order) to
// standard output and reports each file that cannot be checksummed. Returns
// 0 when every file was checksummed, 1 otherwise.
[[nodiscard]] int create_listing(std::span<const char* const> names);

// The entry line for name and crc on standard output, the name shown as a
// terminal may be shown it.
void print_entry_line(const char* name, std::uint32_t crc);
