// Finding a listed file whose name on disk differs in letter case, or in
// spaces against underscores.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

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
// descriptor, which costs less than asking it of the current directory by
// its path (bench/README.md). The descriptor names the directory that was
// current when it was read, so the current directory must not change while
// a kept_reading lives: make one after entering the directory whose names
// are looked up, and end it before leaving that directory.
struct kept_reading {
    // Open while a reading is kept, and only then.
    std::unique_ptr<DIR, directory_closer> directory;
    directory_stamp stamp;
    bool directory_may_fold = true;
    // Set when memory for an index could not be had: every later lookup
    // scans, rather than fail once more per lookup to build one.
    bool given_up = false;
    name_index index;
    // The entry that the last scan found, which its answer shows.
    std::string scanned;
};

// What a lookup found for a listed name among the entries of the current
// directory.
enum class listed_name_found {
    entry,     // an entry that matches it: open that one, spelled as spelling
    no_entry,  // none matches: opening the listed name gives the error to report
    not_known, // asked before the open alone: open the listed name first
};

struct lookup_answer {
    listed_name_found found = listed_name_found::no_entry;
    // For an entry, its name, held by the reading until its next lookup; a
    // whole string, so that it opens as it is.
    const std::string* spelling = nullptr;
    // The error number of a directory that cannot be opened, which finds no
    // entry, so the caller goes on as after a lookup that finds nothing.
    error_number error = 0;
};

// Looks for the last entry of the current directory, in directory order,
// that matches name, as a scan of the directory at this moment would. A
// name with a directory part never matches, since entries hold no "/", and
// is answered without reading the directory. A failure part-way through
// reading the directory ends it silently. On the file systems that
// reading_can_be_kept knows, what one whole reading gives is kept in
// reading for later calls for as long as the directory's status shows it
// unchanged; wherever it cannot be kept, or memory for it runs out, every
// call reads the directory.
[[nodiscard]] lookup_answer resolve_name_nocase(kept_reading& reading, std::string_view name);

// What is known, before a listed name is opened under -i, of the entry to
// open for it, from the reading that resolve_name_nocase kept, where one is
// valid at this moment and may answer (kept_reading_may_answer): where the
// listed spelling is no entry, the entry that resolve_name_nocase would
// find (none when nothing matches), since opening the name as listed could
// only fail; and otherwise not_known, as wherever no valid reading answers:
// then the caller opens the listed name first.
[[nodiscard]] lookup_answer answer_before_open(kept_reading& reading, std::string_view name);

// What a directory's file system says of its own folding of names: its
// type (statfs's f_type) and the outcome of asking its flags
// (FS_IOC_GETFLAGS).
struct folding_facts {
    std::uint32_t file_system_type = 0;
    error_number flags_error = 0;
    int flags = 0;
};

// Whether the directory may itself open a name as an entry spelled
// otherwise: a directory of ext4, F2FS or tmpfs made case-insensitive (its
// flag shows it), or any of XFS, which can fold ASCII letter case for a
// whole file system without a flag on the directory, or one whose flags
// cannot be asked. A file system that keeps no flags at all (ENOTTY) has no
// such directories.
bool directory_may_fold_names(const folding_facts& facts);

// Whether a kept reading may tell, before listed is opened, that its
// spelling is no entry. A directory that folds names itself would open the
// listed name as its own match. Its folding always covers ASCII letter case
// and never puts a space for an underscore, and it holds no two entries that
// it folds alike; so where the listed name has neither, its match is the
// one entry that ours finds too, and otherwise the listed name is opened
// first. A name with a directory part is always opened first.
bool kept_reading_may_answer(bool directory_may_fold, std::string_view listed);

// Whether a reading of a directory may answer later lookups: the file
// system (statfs's f_type) is one known to move a directory's change time
// on every entry change, from a clock comparable with this machine's, and
// the change time seen before the reading lies far enough before start,
// the coarse clock read before that, that no later change can leave it as
// it is.
bool reading_can_be_kept(std::uint32_t file_system_type, const timespec& change, const timespec& start);
