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

// Whether the directory may itself open a name as an entry spelled
// otherwise: a directory of ext4, F2FS or tmpfs made case-insensitive (its
// flag shows it), or any of XFS, which can fold ASCII letter case for a
// whole file system without a flag on the directory. Such a directory
// holds no two entries that it folds alike. A file system that keeps no
// flags at all (ENOTTY) has no such directories.
bool directory_may_fold_names(int directory, std::uint32_t file_system_type)
{
    if (file_system_type == XFS_SUPER_MAGIC) {
        return true;
    }
    int flags = 0;
    if (::ioctl(directory, FS_IOC_GETFLAGS, &flags) != 0) {
        return errno != ENOTTY;
    }
    return (flags & FS_CASEFOLD_FL) != 0;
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

void scan_for(DIR* directory, std::string& name)
{
    // The rule is an equivalence, so a replaced name matches exactly the
    // entries that the listed one did, and the last of them wins. A match
    // has the name's length, so the copy needs no memory.
    read_entries(directory, [&name](const char* entry) {
        if (names_match_nocase(name, entry)) {
            name = entry;
        }
    });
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
        reading.directory_may_fold = directory_may_fold_names(::dirfd(directory.get()), file_system_type);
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

error_number resolve_name_nocase(kept_reading& reading, std::string& name)
{
    // The clock first, then the stamp, then the reading: a change that the
    // reading might miss comes after both.
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    if (reading_still_valid(reading)) {
        look_up(reading.index, name);
        return 0;
    }
    // The directory holds the same entries, in the same order, for as long
    // as its stamp stays the same; otherwise the index is of no more use.
    forget(reading);
    std::unique_ptr<DIR, directory_closer> directory(::opendir("."));
    if (!directory) {
        return errno;
    }
    // No entry's name holds a "/", so no reading could match such a name:
    // the directory is opened, so that one that cannot be is reported as it
    // is for every other name, but not read.
    if (name.find('/') != std::string::npos) {
        return 0;
    }
    int descriptor = ::dirfd(directory.get());
    directory_stamp stamp;
    struct statfs file_system {};
    bool worth_keeping = !reading.given_up && stamp_directory(descriptor, stamp) == 0 &&
                         ::fstatfs(descriptor, &file_system) == 0 &&
                         reading_can_be_kept(static_cast<std::uint32_t>(file_system.f_type), change_time(stamp), start);
    if (worth_keeping && fill_index(directory, stamp, static_cast<std::uint32_t>(file_system.f_type), reading) == 0) {
        look_up(reading.index, name);
        return 0;
    }
    if (worth_keeping) {
        // No memory for the index: the directory is read once more, as a
        // scan reads it.
        reading.given_up = true;
        ::rewinddir(directory.get());
    }
    // A reading that cannot be kept serves this lookup alone, so it keeps
    // nothing.
    scan_for(directory.get(), name);
    return 0;
}

// While the kept reading is valid, the directory holds exactly its entries,
// so a name spelled as none of them cannot be opened as listed, and the
// open that would fail is left out: the file that the caller opens instead,
// and the error it reports when nothing matches, are those that opening
// first and looking up after would give. A directory that folds names
// itself is the exception: it would open the listed name as its own match.
// Its folding always covers ASCII letter case and never puts a space for an
// underscore, and it holds no two entries that it folds alike; so where the
// listed name has neither, its match is the one entry that ours finds too,
// and otherwise the open comes first, as it did.
spelling_added check_listed_spelling(kept_reading& reading, std::string& name)
{
    if (!reading.directory || name.find('/') != std::string::npos ||
        (reading.directory_may_fold && name.find_first_of(" _") != std::string::npos)) {
        return spelling_added::unknown;
    }
    // What the search reads first comes from memory while the stamp is
    // asked.
    search_start start = begin_search(reading.index, name);
    if (!reading_still_valid(reading)) {
        return spelling_added::unknown;
    }
    search_end end = finish_search(reading.index, start, name);
    if (end.added == spelling_added::no && end.matched) {
        write_spelling(reading.index, end.offset, name);
    }
    return end.added;
}
