// Finding a listed file whose name on disk differs in letter case, or in
// spaces against underscores.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common.h"
#include "folded_names.h"
#include "name_index.h"

// Replaces name by the last entry of the current directory, in directory
// order, that matches it, as a scan of the directory at this moment would.
// A name with a directory part never matches, since entries hold no "/",
// and is answered without reading the directory. Returns 0, or the error
// number of a directory that cannot be opened, which leaves name as it was,
// as does a lookup that finds nothing, so the caller goes on alike after
// both. A failure part-way through reading the directory ends it silently.
// On the file systems that reading_can_be_kept knows, what one whole reading
// gives is kept for later calls for as long as the directory's status shows
// it unchanged; wherever it cannot be kept, or memory for it runs out, every
// call reads the directory.
[[nodiscard]] error_number resolve_name_nocase(std::string& name);

// Tells, before a listed name is opened under -i, whether it is spelled as
// an entry of the current directory, from a reading that resolve_name_nocase
// kept, where one is valid at this moment. Returns no after replacing name
// as resolve_name_nocase would (leaving it as it is when nothing matches):
// then opening the name as listed could only fail, and the caller opens the
// one found instead. Returns yes, or unknown wherever no valid reading
// answers, with name as it was: then the caller opens it first.
[[nodiscard]] spelling_added check_listed_spelling(std::string& name);

// Whether a reading of a directory may answer later lookups: the file
// system (statfs's f_type) is one known to move a directory's change time
// on every entry change, from a clock comparable with this machine's, and
// the change time seen before the reading lies far enough before start,
// the coarse clock read before that, that no later change can leave it as
// it is.
bool reading_can_be_kept(std::uint32_t file_system_type, const timespec& change, const timespec& start);
