// Finding a listed file whose name on disk differs in letter case, or in
// spaces against underscores.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// True when a and b have the same length and every pair of bytes is equal,
// the same ASCII letter in either case, or a space and an underscore in
// either order. Only A-Z and a-z fold, whatever the locale, so bytes of 128
// and above match only themselves. This is an equivalence relation.
bool names_match_nocase(std::string_view a, std::string_view b);

// Replaces name by the last entry of the current directory, in directory
// order, that matches it, as a scan of the directory at this moment would.
// A name with a directory part never matches, since entries hold no "/".
// A directory that cannot be opened is reported under dir_text (except at
// quiet level exactly 2) and leaves name as it was, as does a lookup that
// finds nothing, so the caller goes on alike after both. A failure
// part-way through reading the directory ends it silently. On the file
// systems that reading_can_be_kept knows, what one whole reading gives is
// kept for later calls for as long as the directory's status shows it
// unchanged; wherever it cannot be kept, or memory for it runs out, every
// call reads the directory.
void resolve_name_nocase(std::string& name, const std::string& dir_text);

// Whether a reading of a directory may answer later lookups: the file
// system (statfs's f_type) is one known to move a directory's change time
// on every entry change, from a clock comparable with this machine's, and
// the change time seen before the reading lies far enough before start,
// the coarse clock read before that, that no later change can leave it as
// it is.
bool reading_can_be_kept(std::uint32_t file_system_type, const timespec& change, const timespec& start);

// How many times, in this process, the kept index has compared two names
// while it was built or looked up: what its work is counted in, whatever
// the names are.
std::uint64_t index_comparisons();
