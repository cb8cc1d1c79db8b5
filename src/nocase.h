// Finding a listed file whose name on disk differs in letter case, or in
// spaces against underscores.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "common.h"
#include "folded_names.h"
#include "name_index.h"

// Which directory this is, and when an entry of it last changed.
struct directory_stamp {
    std::uint32_t dev_major = 0;
    std::uint32_t dev_minor = 0;
    std::uint64_t ino = 0;
    std::int64_t change_seconds = 0;
    std::uint32_t change_nanoseconds = 0;
    bool operator==(const directory_stamp&) const = default;
};

struct directory_closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// What the lookups of one verification of a listing keep of the current
// directory: the last whole reading of it, once it has settled, for as long
// as the directory's stamp shows it unchanged. The directory stays open
// beside the reading, and each lookup asks its stamp through that
// descriptor, which costs half of asking it of the current directory. The
// descriptor names the directory that was current when it was read, so the
// current directory must not change while a kept_reading lives: make one
// after entering the directory whose names are looked up, and end it before
// leaving that directory.
struct kept_reading {
    // Open while a reading is kept, and only then.
    std::unique_ptr<DIR, directory_closer> directory;
    directory_stamp stamp;
    bool directory_may_fold = true;
    // Set when memory for an index could not be had: every later lookup
    // scans, rather than fail once more per lookup to build one.
    bool given_up = false;
    name_index index;
};

// Replaces name by the last entry of the current directory, in directory
// order, that matches it, as a scan of the directory at this moment would.
// A name with a directory part never matches, since entries hold no "/",
// and is answered without reading the directory. Returns 0, or the error
// number of a directory that cannot be opened, which leaves name as it was,
// as does a lookup that finds nothing, so the caller goes on alike after
// both. A failure part-way through reading the directory ends it silently.
// On the file systems that reading_can_be_kept knows, what one whole reading
// gives is kept in reading for later calls for as long as the directory's
// status shows it unchanged; wherever it cannot be kept, or memory for it
// runs out, every call reads the directory.
[[nodiscard]] error_number resolve_name_nocase(kept_reading& reading, std::string& name);

// Tells, before a listed name is opened under -i, whether it is spelled as
// an entry of the current directory, from the reading that
// resolve_name_nocase kept, where one is valid at this moment. Returns no
// after replacing name as resolve_name_nocase would (leaving it as it is
// when nothing matches): then opening the name as listed could only fail,
// and the caller opens the one found instead. Returns yes, or unknown
// wherever no valid reading answers, with name as it was: then the caller
// opens it first.
[[nodiscard]] spelling_added check_listed_spelling(kept_reading& reading, std::string& name);

// Whether a reading of a directory may answer later lookups: the file
// system (statfs's f_type) is one known to move a directory's change time
// on every entry change, from a clock comparable with this machine's, and
// the change time seen before the reading lies far enough before start,
// the coarse clock read before that, that no later change can leave it as
// it is.
bool reading_can_be_kept(std::uint32_t file_system_type, const timespec& change, const timespec& start);
