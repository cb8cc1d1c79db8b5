#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "common.h"
#include "name_index.h"
#include "out_of_memory.h"

namespace {

// The stamp of the directory open at the descriptor: asked through it,
// which spares looking up a path on every lookup.
[[nodiscard]] error_number stamp_directory(int directory, directory_stamp& stamp)
{
    constexpr unsigned int NEEDED = STATX_INO | STATX_CTIME;
    struct statx status {};
    if (::statx(directory, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, NEEDED, &status) != 0) {
        return errno;
    }
    if ((status.stx_mask & NEEDED) != NEEDED) {
        return ENODATA;
    }
    stamp = {status.stx_dev_major, status.stx_dev_minor, status.stx_ino, status.stx_ctime.tv_sec,
             status.stx_ctime.tv_nsec};
    return 0;
}

// Local file systems whose code sets a directory's change time from the
// kernel's clock whenever an entry of it is created, removed or renamed
// (renames and exchanges change both directories), in steps of a second at
// the coarsest (ext2, ext3, and ext4 with 128-byte inodes, keep whole
// seconds; the rest nanoseconds); a change time that no user can set. A
// network file system takes its times from a server whose clock need not
// be ours, FUSE and 9p from whatever the server says (fixed times are
// common), overlayfs from a layer that need not be the one that changed.
// FAT keeps a single time per entry, so its change time follows a
// modification time put back with utime, as tar and rsync put back a
// directory's; exFAT is not known to move it on every removal. Those, and
// every type not named here, are never trusted.
bool file_system_stamps_every_change(std::uint32_t type)
{
    switch (type) {
    case EXT4_SUPER_MAGIC: // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

// What the directory's file system says of its folding. XFS needs no flag
// to fold, so its flags are not asked.
folding_facts ask_folding(int directory, std::uint32_t file_system_type)
{
    folding_facts facts{file_system_type, 0, 0};
    if (file_system_type != XFS_SUPER_MAGIC && ::ioctl(directory, FS_IOC_GETFLAGS, &facts.flags) != 0) {
        facts.flags_error = errno;
    }
    return facts;
}

// Whether a reading is kept and the directory is, at this moment, as it
// was when that reading began: its entries are then those of the reading,
// in the same order.
bool reading_still_valid(const kept_reading& reading)
{
    directory_stamp stamp;
    return reading.directory && stamp_directory(::dirfd(reading.directory.get()), stamp) == 0 && stamp == reading.stamp;
}

timespec change_time(const directory_stamp& stamp)
{
    timespec change{};
    change.tv_sec = static_cast<time_t>(stamp.change_seconds);
    change.tv_nsec = static_cast<long>(stamp.change_nanoseconds);
    return change;
}

void forget(kept_reading& reading)
{
    reading.directory.reset();
    clear_index(reading.index);
}

// Calls take(entry name) for every entry that reading the directory
// delivers. Returns whether the reading reached the end; one that failed
// part-way ends there, as if the directory held no further entries.
template <typename Take> bool read_entries(DIR* directory, Take take)
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            return errno == 0;
        }
        take(entry->d_name);
    }
}

// The last entry that matches name, copied into found, since the next
// reading of the directory may overwrite it. The rule is an equivalence, so
// the entries that match name are those that match any of them.
lookup_answer scan_for(DIR* directory, std::string_view name, std::string& found)
{
    bool matched = false;
    read_entries(directory, [&](const char* entry) {
        if (names_match_nocase(name, entry)) {
            found = entry;
            matched = true;
        }
    });
    if (!matched) {
        return {};
    }
    return {listed_name_found::entry, &found};
}

// What a sorted index answers for name.
lookup_answer answer_from_index(name_index& index, std::string_view name)
{
    search_end end = search_name(index, name);
    if (!end.matched) {
        return {};
    }
    return {listed_name_found::entry, &spelling_at(index, end.offset)};
}

// Reads the directory into the empty index; stamp was taken before the
// reading began. A whole reading is kept, with the directory, for later
// lookups. One that broke off part-way still answers the lookup that made
// it, as a scan would, but not later ones, since reading the directory
// again may get further. Returns 0, or the error number with which the
// index gave up (no memory for it, or a name that it cannot hold), leaving
// it empty and the directory with the caller.
[[nodiscard]] error_number fill_index(std::unique_ptr<DIR, directory_closer>& directory, const directory_stamp& stamp,
                                      std::uint32_t file_system_type, kept_reading& reading)
{
    recoverable_allocations index_may_not_fit;
    error_number error = 0;
    bool whole = read_entries(directory.get(), [&](const char* entry) {
        if (error == 0) {
            error = add_name(reading.index, entry);
        }
    });
    if (error == 0) {
        error = sort_names(reading.index);
    }
    if (error == 0 && whole) {
        reading.stamp = stamp;
        reading.directory_may_fold = directory_may_fold_names(ask_folding(::dirfd(directory.get()), file_system_type));
        reading.directory = std::move(directory);
    }
    return error;
}

} // namespace

// A file system of the list stamps a change with the kernel's coarse clock
// (CLOCK_REALTIME_COARSE; a finer clock, where it uses one, is never behind
// it) cut down to its timestamp step of a second at most. So a change made
// after that clock read start is stamped later than start minus a second,
// or minus two when a leap second repeats one. When the directory's change
// time lies at or before start minus two seconds, every change made after
// the stamp was taken moves the change time; when it lies later, a change
// within the same step could leave it as it was, and the reading is good
// for the lookup that made it, not for later ones. A change time of zero or
// less is what a file system that keeps no time reports, not a stamp of
// this clock, so it proves nothing. All this holds while the clock is not
// set back by more than a leap second.
bool reading_can_be_kept(std::uint32_t file_system_type, const timespec& change, const timespec& start)
{
    constexpr std::int64_t SETTLE_SECONDS = 2; // a step of a second and a leap second
    std::int64_t settled_by = std::int64_t{start.tv_sec} - SETTLE_SECONDS;
    bool settled = std::int64_t{change.tv_sec} < settled_by ||
                   (std::int64_t{change.tv_sec} == settled_by && change.tv_nsec <= start.tv_nsec);
    return file_system_stamps_every_change(file_system_type) && change.tv_sec > 0 && settled;
}

bool directory_may_fold_names(const folding_facts& facts)
{
    if (facts.file_system_type == XFS_SUPER_MAGIC) {
        return true;
    }
    if (facts.flags_error != 0) {
        return facts.flags_error != ENOTTY;
    }
    return (facts.flags & FS_CASEFOLD_FL) != 0;
}

bool kept_reading_may_answer(bool directory_may_fold, std::string_view listed)
{
    return listed.find('/') == std::string_view::npos &&
           !(directory_may_fold && listed.find_first_of(" _") != std::string_view::npos);
}

lookup_answer resolve_name_nocase(kept_reading& reading, std::string_view name)
{
    // The clock first, then the stamp, then the reading: a change that the
    // reading might miss comes after both. Without the clock no reading can
    // be shown to have settled, so none is kept and each lookup reads the
    // directory.
    timespec start{};
    bool clock_read = ::clock_gettime(CLOCK_REALTIME_COARSE, &start) == 0;
    if (reading_still_valid(reading)) {
        return answer_from_index(reading.index, name);
    }
    // The directory holds the same entries, in the same order, for as long
    // as its stamp stays the same; otherwise the index is of no more use.
    forget(reading);
    std::unique_ptr<DIR, directory_closer> directory(::opendir("."));
    if (!directory) {
        return {listed_name_found::no_entry, nullptr, errno};
    }
    // No entry's name holds a "/", so no reading could match such a name:
    // the directory is opened, so that one that cannot be is reported as it
    // is for every other name, but not read.
    if (name.find('/') != std::string_view::npos) {
        return {};
    }
    int descriptor = ::dirfd(directory.get());
    directory_stamp stamp;
    struct statfs file_system {};
    bool worth_keeping = clock_read && !reading.given_up && stamp_directory(descriptor, stamp) == 0 &&
                         ::fstatfs(descriptor, &file_system) == 0 &&
                         reading_can_be_kept(static_cast<std::uint32_t>(file_system.f_type), change_time(stamp), start);
    if (worth_keeping && fill_index(directory, stamp, static_cast<std::uint32_t>(file_system.f_type), reading) == 0) {
        return answer_from_index(reading.index, name);
    }
    if (worth_keeping) {
        // No memory for the index: the directory is read once more, as a
        // scan reads it.
        reading.given_up = true;
        ::rewinddir(directory.get());
    }
    // A reading that cannot be kept serves this lookup alone, so it keeps
    // nothing.
    return scan_for(directory.get(), name, reading.scanned);
}

// While the kept reading is valid, the directory holds exactly its entries,
// so a name spelled as none of them cannot be opened as listed, and the
// open that would fail is left out: the file that the caller opens instead,
// and the error it reports when nothing matches, are those that opening
// first and looking up after would give.
lookup_answer answer_before_open(kept_reading& reading, std::string_view name)
{
    constexpr lookup_answer open_listed_first{listed_name_found::not_known, nullptr, 0};
    if (!reading.directory || !kept_reading_may_answer(reading.directory_may_fold, name)) {
        return open_listed_first;
    }
    // What the search reads first comes from memory while the stamp is
    // asked.
    search_start start = begin_search(reading.index, name);
    if (!reading_still_valid(reading)) {
        return open_listed_first;
    }
    search_end end = finish_search(reading.index, start, name);
    if (end.added != spelling_added::no) {
        return open_listed_first;
    }
    if (!end.matched) {
        return {};
    }
    return {listed_name_found::entry, &spelling_at(reading.index, end.offset)};
}
