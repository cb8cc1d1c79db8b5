#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <vector>

#include "common.h"

namespace {

// Eight bytes of a name in the spelling that stands for every name matching
// them: upper-case ASCII letters for their lower case (they differ only in
// bit 5), an underscore for a space. Two names match when they fold to the
// same text. Eight bytes at a time, since the names that an index holds may
// all share a long start; each byte's top bit is kept apart from the sums,
// so that none carries into the next byte.
std::uint64_t folded_word(std::uint64_t bytes)
{
    constexpr std::uint64_t ONES = 0x0101010101010101U;
    constexpr std::uint64_t TOP_BITS = ONES * 0x80;
    std::uint64_t low_bits = bytes & ~TOP_BITS;
    // Top bit of a byte set where it is at least 'A', where it is past 'Z',
    // and where it is '_' (its xor with '_' is zero).
    std::uint64_t from_a = low_bits + ONES * (0x80 - 'A');
    std::uint64_t past_z = low_bits + ONES * (0x80 - 'Z' - 1);
    std::uint64_t other = bytes ^ (ONES * '_');
    std::uint64_t underscore = ~(((other & ~TOP_BITS) + ~TOP_BITS) | other);
    std::uint64_t upper_case = from_a & ~past_z & ~bytes & TOP_BITS;
    return (bytes | upper_case >> 2) ^ ((underscore & TOP_BITS) >> 7) * ('_' ^ ' ');
}

// The eight bytes of a name from at or, where fewer are left, its last
// eight, some of them compared already: a whole word either way, which is
// read without a call. A name shorter than a word is read whole, with zeros
// after it. Names of one length are read at the same places, so that their
// order is the same whichever two are compared.
std::uint64_t word_at(std::string_view name, std::size_t at)
{
    std::uint64_t word = 0;
    if (name.size() >= sizeof word) {
        std::memcpy(&word, name.data() + std::min(at, name.size() - sizeof word), sizeof word);
    } else {
        std::memcpy(&word, name.data(), name.size());
    }
    return word;
}

// An order of names in which those that match one another are exactly
// those that compare equal: shorter names first, then by their folded
// bytes, eight at a time as numbers. Negative, zero or positive as a sorts
// before, with or after b.
int compare_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    for (std::size_t at = 0; at < a.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word_a = word_at(a, at);
        std::uint64_t word_b = word_at(b, at);
        // Equal bytes fold alike, which is all that the long starts that
        // names in one directory often share need.
        if (word_a == word_b) {
            continue;
        }
        std::uint64_t folded_a = folded_word(word_a);
        std::uint64_t folded_b = folded_word(word_b);
        if (folded_a != folded_b) {
            return folded_a < folded_b ? -1 : 1;
        }
    }
    return 0;
}

// Every comparison of two names that the index makes, for the tests that
// count what building it and looking names up cost.
std::uint64_t comparisons_made = 0;

int compare_in_index(std::string_view a, std::string_view b)
{
    ++comparisons_made;
    return compare_folded(a, b);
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

// Every entry of one reading of the current directory, ordered so that a
// lookup finds the last entry in directory order that matches the name: what
// a scan that replaces the name at every match ends with. Names are kept,
// each after a byte that holds its length, in blocks that never move, so
// that growing never copies; once all are in, their offsets are sorted in
// compare_folded's order and looked up by binary search. No hash is involved
// that chosen names could make collide: building takes at most n log n
// comparisons and a lookup log n, whatever the names, and a comparison reads
// at most the 255 bytes of one entry's name, eight at a time. Per entry that
// is the name, its length byte and four bytes of offset.
constexpr std::uint32_t BLOCK_BYTES = 1U << 16;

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
    // The offsets of all names, matching ones in directory order.
    std::unique_ptr<std::uint32_t[]> sorted;
    std::uint32_t name_count = 0;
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
    index.sorted.reset();
    index.name_count = 0;
}

std::string_view name_at(const directory_index& index, std::uint32_t offset)
{
    const char* length = index.blocks[offset / BLOCK_BYTES].bytes.get() + offset % BLOCK_BYTES;
    return {length + 1, static_cast<unsigned char>(*length)};
}

// Returns 1 when the name is longer than its length byte can say, which no
// Linux file system allows, or no offset can address it. Names take two
// bytes at least, so the count of names fits in 32 bits.
int add_name(directory_index& index, std::string_view name)
{
    if (name.size() > UCHAR_MAX) {
        return 1;
    }
    std::uint32_t needed = static_cast<std::uint32_t>(name.size()) + 1;
    if (index.blocks.empty() || index.blocks.back().used + needed > BLOCK_BYTES) {
        if (index.blocks.size() == UINT32_MAX / BLOCK_BYTES) {
            return 1;
        }
        index.blocks.push_back({std::make_unique_for_overwrite<char[]>(BLOCK_BYTES), 0});
    }
    name_block& block = index.blocks.back();
    block.bytes[block.used] = static_cast<char>(name.size());
    std::memcpy(block.bytes.get() + block.used + 1, name.data(), name.size());
    block.used += needed;
    return 0;
}

void sort_names(directory_index& index, std::uint32_t names)
{
    index.sorted = std::make_unique_for_overwrite<std::uint32_t[]>(names);
    index.name_count = names;
    std::uint32_t* next = index.sorted.get();
    for (std::uint32_t number = 0; number < index.blocks.size(); ++number) {
        for (std::uint32_t at = 0; at < index.blocks[number].used;) {
            *next = number * BLOCK_BYTES + at;
            at += static_cast<std::uint32_t>(name_at(index, *next).size() + 1);
            ++next;
        }
    }
    // Offsets grow in directory order, so ordering matching names by offset
    // puts the one that a scan would end with last among them.
    std::sort(index.sorted.get(), next, [&index](std::uint32_t a, std::uint32_t b) {
        int order = compare_in_index(name_at(index, a), name_at(index, b));
        return order < 0 || (order == 0 && a < b);
    });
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
        sort_names(index, names);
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
    const std::uint32_t* first = index.sorted.get();
    const std::uint32_t* last = first + index.name_count;
    // Past the last name that matches; the one before it matches too, if any
    // name does.
    const std::uint32_t* after =
        std::upper_bound(first, last, name, [&index](std::string_view listed, std::uint32_t offset) {
            return compare_in_index(listed, name_at(index, offset)) < 0;
        });
    if (after != first && compare_in_index(name, name_at(index, after[-1])) == 0) {
        name = name_at(index, after[-1]);
    }
}

} // namespace

bool names_match_nocase(std::string_view a, std::string_view b)
{
    return compare_folded(a, b) == 0;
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

std::uint64_t index_comparisons()
{
    return comparisons_made;
}
