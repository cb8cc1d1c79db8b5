#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <unordered_map>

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

std::string folded(std::string_view name)
{
    std::string result(name);
    for (char& byte : result) {
        byte = static_cast<char>(folded_byte(static_cast<unsigned char>(byte)));
    }
    return result;
}

struct directory_closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

// What the current directory's status says about its entries. Creating,
// removing or renaming an entry sets the directory's change time (and its
// modification time) to the file system's clock; the identity tells one
// directory from another.
struct directory_stamp {
    std::uint32_t dev_major;
    std::uint32_t dev_minor;
    std::uint64_t ino;
    statx_timestamp mtime;
    statx_timestamp ctime;
};

bool operator==(const statx_timestamp& a, const statx_timestamp& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const directory_stamp& a, const directory_stamp& b)
{
    return a.dev_major == b.dev_major && a.dev_minor == b.dev_minor && a.ino == b.ino && a.mtime == b.mtime &&
           a.ctime == b.ctime;
}

// Forcing the status from the server, on a network file system, so that it
// is at least as fresh as what reading the directory would fetch.
int stamp_current_directory(directory_stamp& stamp)
{
    constexpr unsigned int NEEDED = STATX_INO | STATX_MTIME | STATX_CTIME;
    struct statx status {};
    if (::statx(AT_FDCWD, ".", AT_STATX_FORCE_SYNC, NEEDED, &status) != 0 || (status.stx_mask & NEEDED) != NEEDED) {
        return 1;
    }
    stamp = {status.stx_dev_major, status.stx_dev_minor, status.stx_ino, status.stx_mtime, status.stx_ctime};
    return 0;
}

// A file system stamps a change with its coarse clock (CLOCK_REALTIME_COARSE;
// a finer clock, where it uses one, is never behind it) cut down to its
// timestamp step, which is at most two seconds (FAT's step; every other step
// divides it). So a change made after that clock read `start` is stamped
// later than start minus two seconds. When the directory's change time lies
// at or before that point, every change made after the stamp was taken
// moves the change time; when it lies later, a change within the same step
// could leave it as it was, and the reading is racy: good for the lookup
// that made it, not for later ones. The root of a FAT volume keeps no times
// and reports the epoch, so a change time of zero proves nothing either.
// All this holds while the clock is not set back.
bool change_time_settled(const statx_timestamp& change, const timespec& start)
{
    constexpr std::int64_t COARSEST_STEP_SECONDS = 2;
    std::int64_t settled_by = start.tv_sec - COARSEST_STEP_SECONDS;
    // statx's nanoseconds are unsigned 32-bit, timespec's a long, which is
    // 32-bit as well on 32-bit systems; both fit in 64 signed bits.
    bool before = change.tv_sec < settled_by ||
                  (change.tv_sec == settled_by && std::int64_t{change.tv_nsec} <= std::int64_t{start.tv_nsec});
    return change.tv_sec > 0 && before;
}

// The current directory's entries under their folded spelling, each holding
// the last entry in directory order that folds to it: what a scan that
// replaces the name at every match ends with. The index is kept across
// lookups only while it still answers as such a scan would: it is trusted
// when it was read whole, after a stamp taken before the reading whose
// change time had settled, and only as long as the directory's stamp stays
// the same. Reading an unchanged directory again gives the same entries in
// the same order, so the stamp is all that needs checking.
struct directory_index {
    bool trusted = false;
    directory_stamp stamp{};
    std::unordered_map<std::string, std::string> entries;
};

directory_index& run_index()
{
    static directory_index index;
    return index;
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
    // entries that the listed one did, and the last of them wins.
    read_entries(directory, [&name](const char* entry) {
        if (names_match_nocase(name, entry)) {
            name = entry;
        }
    });
}

// Records every entry under its folded spelling, a later entry replacing an
// earlier one; stamp was taken before the reading began. A reading that
// broke off part-way still answers the lookup that made it, as a scan would,
// but not later ones, since reading the directory again may get further.
void fill_index(DIR* directory, const directory_stamp& stamp, directory_index& index)
{
    bool whole = read_entries(directory, [&index](const char* entry) {
                     index.entries.insert_or_assign(folded(entry), entry);
                 }) == 0;
    index.trusted = whole;
    index.stamp = stamp;
}

} // namespace

bool names_match_nocase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded_byte(static_cast<unsigned char>(x)) == folded_byte(static_cast<unsigned char>(y));
           });
}

int resolve_name_nocase(std::string& name, const std::string& dir_text)
{
    directory_index& index = run_index();
    // The clock first, then the stamp, then the reading: a change that the
    // reading might miss comes after both.
    timespec start{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    directory_stamp stamp{};
    bool stamped = stamp_current_directory(stamp) == 0;
    if (!index.trusted || !stamped || !(stamp == index.stamp)) {
        index.trusted = false;
        index.entries.clear();
        std::unique_ptr<DIR, directory_closer> directory(::opendir("."));
        if (!directory) {
            if (quiet != 2) {
                print_error_line(dir_text.c_str(), errno);
            }
            return 0;
        }
        // A reading that cannot be trusted later serves this lookup alone,
        // so it keeps nothing.
        if (!stamped || !change_time_settled(stamp.ctime, start)) {
            scan_for(directory.get(), name);
            return 1;
        }
        fill_index(directory.get(), stamp, index);
    }
    auto found = index.entries.find(folded(name));
    if (found != index.entries.end()) {
        name = found->second;
    }
    return 1;
}
