#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "common.h"

namespace {

// The spelling that stands for every name matching a byte: upper-case ASCII
// letters for their lower case (they differ only in bit 5), an underscore
// for a space. Two names match when they fold to the same text.
unsigned char folded_byte(unsigned char byte)
{
    if (byte >= 'A' && byte <= 'Z') {
        return byte | 0x20;
    }
    return byte == '_' ? ' ' : byte;
}

// A hash of the folded spelling, so that matching names hash alike. FNV-1a,
// then MurmurHash3's finaliser, since the slot is taken from the top bits.
std::uint32_t folded_hash(std::string_view name)
{
    std::uint32_t hash = 2166136261U;
    for (char byte : name) {
        hash = (hash ^ folded_byte(static_cast<unsigned char>(byte))) * 16777619U;
    }
    hash ^= hash >> 16;
    hash *= 0x85EBCA6BU;
    hash ^= hash >> 13;
    hash *= 0xC2B2AE35U;
    hash ^= hash >> 16;
    return hash;
}

struct directory_closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// Which directory this is, and when an entry of it last changed.
struct directory_stamp {
    std::uint32_t dev_major;
    std::uint32_t dev_minor;
    std::uint64_t ino;
    statx_timestamp ctime;
};

bool operator==(const directory_stamp& a, const directory_stamp& b)
{
    return a.dev_major == b.dev_major && a.dev_minor == b.dev_minor && a.ino == b.ino &&
           a.ctime.tv_sec == b.ctime.tv_sec && a.ctime.tv_nsec == b.ctime.tv_nsec;
}

int stamp_current_directory(directory_stamp& stamp)
{
    constexpr unsigned int NEEDED = STATX_INO | STATX_CTIME;
    struct statx status {};
    if (::statx(AT_FDCWD, ".", AT_STATX_SYNC_AS_STAT, NEEDED, &status) != 0 || (status.stx_mask & NEEDED) != NEEDED) {
        return 1;
    }
    stamp = {status.stx_dev_major, status.stx_dev_minor, status.stx_ino, status.stx_ctime};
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

// The folded spelling of every entry of one reading of the current
// directory, each standing for the last entry in directory order that folds
// to it: what a scan that replaces the name at every match ends with. Names
// are kept, each ending in a NUL, in blocks that never move, so that growing
// never copies; the table holds their offsets by folded hash, with linear
// probing, and is sized once all names are in. Per entry that is the name,
// its NUL and about five bytes of table.
constexpr std::uint32_t BLOCK_BYTES = 1U << 16;
constexpr std::uint32_t NO_ENTRY = UINT32_MAX;

struct name_block {
    std::unique_ptr<char[]> bytes;
    std::uint32_t used = 0;
};

struct directory_index {
    bool trusted = false;
    // Set when memory for an index could not be had: every later lookup of
    // the run scans, rather than fail once more per lookup to build one.
    bool given_up = false;
    directory_stamp stamp{};
    std::vector<name_block> blocks;
    std::unique_ptr<std::uint32_t[]> slots;
    std::uint32_t slot_count = 0;
};

directory_index& run_index()
{
    static directory_index index;
    return index;
}

void clear_index(directory_index& index)
{
    index.trusted = false;
    index.blocks = std::vector<name_block>();
    index.slots.reset();
    index.slot_count = 0;
}

std::string_view name_at(const directory_index& index, std::uint32_t offset)
{
    return index.blocks[offset / BLOCK_BYTES].bytes.get() + offset % BLOCK_BYTES;
}

// The slot that holds the entry matching name, or the empty slot where it
// would go.
std::uint32_t slot_for(const directory_index& index, std::string_view name)
{
    // The hash scaled to the table: its top 32 bits of 64.
    std::uint64_t scaled = std::uint64_t{folded_hash(name)} * std::uint64_t{index.slot_count};
    auto slot = static_cast<std::uint32_t>(scaled >> 32U);
    while (index.slots[slot] != NO_ENTRY && !names_match_nocase(name_at(index, index.slots[slot]), name)) {
        slot = slot + 1 == index.slot_count ? 0 : slot + 1;
    }
    return slot;
}

// Returns 1 when no offset can address the name. Names take two bytes at
// least, so the count of names fits in 32 bits with room for the table.
int add_name(directory_index& index, std::string_view name)
{
    std::size_t needed = name.size() + 1;
    if (index.blocks.empty() || index.blocks.back().used + needed > BLOCK_BYTES) {
        if (needed > BLOCK_BYTES || index.blocks.size() == UINT32_MAX / BLOCK_BYTES) {
            return 1;
        }
        index.blocks.push_back({std::make_unique_for_overwrite<char[]>(BLOCK_BYTES), 0});
    }
    name_block& block = index.blocks.back();
    std::memcpy(block.bytes.get() + block.used, name.data(), name.size());
    block.bytes[block.used + name.size()] = '\0';
    block.used += static_cast<std::uint32_t>(needed);
    return 0;
}

// A quarter of the slots stay empty, which keeps probes short.
void fill_table(directory_index& index, std::uint32_t names)
{
    index.slot_count = names + names / 3 + 1;
    index.slots = std::make_unique_for_overwrite<std::uint32_t[]>(index.slot_count);
    std::fill_n(index.slots.get(), index.slot_count, NO_ENTRY);
    for (std::uint32_t number = 0; number < index.blocks.size(); ++number) {
        for (std::uint32_t at = 0; at < index.blocks[number].used;) {
            std::uint32_t offset = number * BLOCK_BYTES + at;
            std::string_view name = name_at(index, offset);
            // A later entry replaces the earlier one that it matches.
            index.slots[slot_for(index, name)] = offset;
            at += static_cast<std::uint32_t>(name.size() + 1);
        }
    }
}

// Calls take(entry name) for every entry that reading the directory
// delivers. Returns 1 when the reading failed part-way, which ends it as if
// the directory held no further entries.
template <typename Take> int read_entries(DIR* directory, Take take)
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            return errno == 0 ? 0 : 1;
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

// Reads the directory into the cleared index; stamp was taken before the
// reading began. A reading that broke off part-way still answers the lookup
// that made it, as a scan would, but not later ones, since reading the
// directory again may get further. Returns 1, with the index cleared, when
// there is no memory for it.
int fill_index(DIR* directory, const directory_stamp& stamp, directory_index& index)
{
    recoverable_allocations index_may_not_fit;
    try {
        std::uint32_t names = 0;
        bool fits = true;
        bool whole = read_entries(directory, [&](const char* entry) {
                         fits = fits && add_name(index, entry) == 0;
                         ++names;
                     }) == 0;
        if (!fits) {
            clear_index(index);
            return 1;
        }
        fill_table(index, names);
        index.trusted = whole;
        index.stamp = stamp;
        return 0;
    } catch (const std::bad_alloc&) {
        clear_index(index);
        return 1;
    }
}

void look_up(const directory_index& index, std::string& name)
{
    std::uint32_t offset = index.slots[slot_for(index, name)];
    if (offset != NO_ENTRY) {
        name = name_at(index, offset);
    }
}

} // namespace

bool names_match_nocase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded_byte(static_cast<unsigned char>(x)) == folded_byte(static_cast<unsigned char>(y));
           });
}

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

void resolve_name_nocase(std::string& name, const std::string& dir_text)
{
    directory_index& index = run_index();
    // The clock first, then the stamp, then the reading: a change that the
    // reading might miss comes after both.
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    directory_stamp stamp{};
    bool stamped = stamp_current_directory(stamp) == 0;
    if (index.trusted && stamped && stamp == index.stamp) {
        look_up(index, name);
        return;
    }
    // The directory holds the same entries, in the same order, for as long
    // as its stamp stays the same; otherwise the index is of no more use.
    clear_index(index);
    std::unique_ptr<DIR, directory_closer> directory(::opendir("."));
    if (!directory) {
        if (quiet != 2) {
            print_error_line(dir_text.c_str(), errno);
        }
        return;
    }
    struct statfs file_system {};
    timespec change{};
    change.tv_sec = static_cast<time_t>(stamp.ctime.tv_sec);
    change.tv_nsec = static_cast<long>(stamp.ctime.tv_nsec);
    bool worth_keeping = !index.given_up && stamped && ::fstatfs(::dirfd(directory.get()), &file_system) == 0 &&
                         reading_can_be_kept(static_cast<std::uint32_t>(file_system.f_type), change, start);
    if (worth_keeping && fill_index(directory.get(), stamp, index) == 0) {
        look_up(index, name);
        return;
    }
    if (worth_keeping) {
        // No memory for the index: the directory is read once more, as a
        // scan reads it.
        index.given_up = true;
        ::rewinddir(directory.get());
    }
    // A reading that cannot be kept serves this lookup alone, so it keeps
    // nothing.
    scan_for(directory.get(), name);
}
