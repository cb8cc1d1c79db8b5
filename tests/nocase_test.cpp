#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captured_run.h"
#include "common.h"
#include "failing_allocation.h"
#include "failing_readdir.h"
#include "kept_readings.h"
#include "scratch_dir.h"
#include "settled_directory.h"

namespace {

struct match_case {
    const char* a;
    const char* b;
    bool match;
};

TEST(NamesMatchNocase, FoldsOnlyAsciiLettersAndSpaceWithUnderscore)
{
    const match_case cases[] = {
        {"My File.TXT", "my_file.txt", true},
        {"a_b", "A B", true},
        {"__  ", " _ _", true},
        {"Zz", "zZ", true},
        {"", "", true},
        {"abc", "abcd", false},
        {"abcd", "abc", false},
        {"-x", "_x", false},
        {"a b", "a  b", false},
        {"[", "{", false}, // differ in the case bit but are not letters
        {"@", "`", false},
        {"^", "~", false},
        {"\xC9", "\xE9", false}, // Latin-1 E acute in both cases
        {"\xC3\x89", "\xC3\xA9", false},
        {"\xFF", "\xFF", true},
        {"sub/File.txt", "sub/file.txt", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_match_nocase(c.a, c.b), c.match) << c.a << " ~ " << c.b;
        EXPECT_EQ(names_match_nocase(c.b, c.a), c.match) << c.b << " ~ " << c.a;
    }
}

// Every pair of bytes, at each place in names shorter than a word of eight
// bytes, of one word, and of more than two that end part-way through one,
// among neighbours of every top bit and case bit, so that nothing of one
// byte's folding reaches another.
TEST(NamesMatchNocase, EveryPairOfBytesMatchesAsTheRuleSaysWhereverItStands)
{
    auto folded = [](int byte) { return byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte == '_' ? ' ' : byte; };
    for (char neighbour : {'\0', '\xFF', 'a', 'Z', '_', ' ', '\x7F', '\xDF'}) {
        for (std::size_t length : {3, 8, 17}) {
            for (std::size_t place = 0; place < length; ++place) {
                std::string a(length, neighbour);
                std::string b = a;
                for (int x = 0; x < 256; ++x) {
                    for (int y = 0; y < 256; ++y) {
                        a[place] = static_cast<char>(x);
                        b[place] = static_cast<char>(y);
                        ASSERT_EQ(names_match_nocase(a, b), folded(x) == folded(y))
                            << "bytes " << x << " and " << y << " at " << place << " of " << length << " among "
                            << int{neighbour};
                    }
                }
            }
        }
    }
}

struct keep_case {
    const char* what;
    std::uint32_t file_system;
    timespec change;
    bool kept;
};

// A reading is kept only on a file system that moves a directory's change
// time on every entry change, where no user can set it, and only when that
// time lies two seconds before the clock read ahead of the reading: the
// coarsest step of a second, and a second more for a leap second, during
// which the clock repeats one. No later change can then be stamped with the
// time that was seen.
TEST(ReadingCanBeKept, OnlyOnKnownFileSystemsAndOnlyOnceTheChangeTimeHasSettled)
{
    const timespec start{1'000'001, 200'000'000};
    const timespec long_ago{1'000'001 - 3600, 0};
    const keep_case cases[] = {
        {"ext2, ext3, ext4", EXT4_SUPER_MAGIC, long_ago, true},
        {"XFS", XFS_SUPER_MAGIC, long_ago, true},
        {"Btrfs", BTRFS_SUPER_MAGIC, long_ago, true},
        {"tmpfs", TMPFS_MAGIC, long_ago, true},
        {"F2FS", F2FS_SUPER_MAGIC, long_ago, true},
        {"exactly two seconds before", EXT4_SUPER_MAGIC, {999'999, 200'000'000}, true},
        {"a nanosecond less", EXT4_SUPER_MAGIC, {999'999, 200'000'001}, false},
        // ext4 with 128-byte inodes keeps whole seconds: a change at
        // 1,000,000.9, in a second that a leap second then repeats, and
        // one at 1,000,001.3 are both stamped 1,000,000.
        {"in the second before the clock's", EXT4_SUPER_MAGIC, {1'000'000, 0}, false},
        {"one and a half seconds before", TMPFS_MAGIC, {999'999, 700'000'000}, false},
        {"in the second before that", EXT4_SUPER_MAGIC, {999'999, 0}, true},
        // Zero is what a file system that keeps no time reports, as the
        // root of a FAT volume does.
        {"a change time of zero", EXT4_SUPER_MAGIC, {0, 0}, false},
        {"a change time before the epoch", EXT4_SUPER_MAGIC, {-5, 0}, false},
        {"a change time ahead of the clock", EXT4_SUPER_MAGIC, {1'000'005, 0}, false},
        // FAT's one time per entry follows a modification time put back.
        {"FAT", MSDOS_SUPER_MAGIC, long_ago, false},
        {"exFAT", EXFAT_SUPER_MAGIC, long_ago, false},
        {"FUSE", FUSE_SUPER_MAGIC, long_ago, false},
        {"NFS", NFS_SUPER_MAGIC, long_ago, false},
        {"SMB/CIFS", CIFS_SUPER_MAGIC, long_ago, false},
        {"SMB2", SMB2_SUPER_MAGIC, long_ago, false},
        {"9p", V9FS_MAGIC, long_ago, false},
        {"overlayfs", OVERLAYFS_SUPER_MAGIC, long_ago, false},
        {"Ceph", CEPH_SUPER_MAGIC, long_ago, false},
        {"ramfs, not on the list", RAMFS_MAGIC, long_ago, false},
        {"an unknown type", 0x12345678, long_ago, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reading_can_be_kept(c.file_system, c.change, start), c.kept) << c.what;
    }
}

// The entries of the current directory in the order that reading it gives.
std::vector<std::string> entries_here()
{
    std::vector<std::string> names;
    DIR* directory = ::opendir(".");
    while (const dirent* entry = ::readdir(directory)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(directory);
    return names;
}

// What one fresh scan of the current directory makes of a name: replaced
// at every match, so that the last match in directory order wins.
std::string scanned(std::string name)
{
    for (const std::string& entry : entries_here()) {
        if (names_match_nocase(name, entry)) {
            name = entry;
        }
    }
    return name;
}

// Fails silently where a directory of that name is in the way.
void create_file(const std::string& name)
{
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
}

class ResolveNameNocase : public InScratchDirectory {};

// Once a reading is kept, a lookup answers from it for as long as the
// directory's change time stays the same. These changes come after such a
// reading and must each be seen by the next lookup: a new file in a
// directory whose modification time was put back (as tar and rsync do after
// filling one), which only the change time shows; a file gone by the next
// kept reading, which leaves nothing of the earlier one behind, even when it
// fails part-way; and that failure, after which the reading answers its own
// lookup as a scan would, but is not kept for the next.
TEST_F(ResolveNameNocase, AKeptReadingGivesWayToEveryChange)
{
    std::string why_not;
    if (!readings_kept_here(why_not)) {
        GTEST_SKIP() << why_not;
    }
    create_file("alpha");
    create_file("gamma");
    auto settle = [] { wait_until_settled("."); };
    auto create_keeping_mtime = [](const char* name) {
        return [name] {
            struct stat before {};
            ::stat(".", &before);
            create_file(name);
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            ::utimensat(AT_FDCWD, ".", times, 0);
        };
    };
    // The next reading, once the directory has settled, fails just before
    // it would deliver the entry.
    auto remove_then_fail_before = [&](const char* removed, const char* entry) {
        return [&, removed, entry] {
            std::remove(removed);
            settle();
            std::vector<std::string> order = entries_here();
            fail_readdir_after(static_cast<std::size_t>(std::find(order.begin(), order.end(), entry) - order.begin()));
        };
    };
    auto nothing = [] {};
    struct step {
        std::function<void()> change;
        const char* listed;
        const char* found;
    };
    const step steps[] = {
        {settle, "ALPHA", "alpha"},
        {create_keeping_mtime("Beta"), "BETA", "Beta"},
        {remove_then_fail_before("alpha", "gamma"), "ALPHA", "ALPHA"},
        {nothing, "GAMMA", "gamma"},
    };
    for (const step& s : steps) {
        s.change();
        std::string name = s.listed;
        resolve_name_nocase(name, path_);
        EXPECT_EQ(name, s.found) << "listed " << s.listed;
    }
}

// Names of one to three bytes from a few letters in both cases, a space,
// an underscore and a byte that folds to nothing else, so that generated
// names often match each other, several at a time.
TEST_F(ResolveNameNocase, LookupsAnswerAsAFreshScanWhileTheDirectoryChanges)
{
    const std::string alphabet = "aAbB _-";
    std::mt19937 generator(13);
    auto random_name = [&] {
        std::string name(1 + generator() % 3, ' ');
        for (char& byte : name) {
            byte = alphabet[generator() % alphabet.size()];
        }
        return name;
    };
    std::vector<std::string> every_name;
    for (char a : alphabet) {
        every_name.emplace_back(1, a);
        for (char b : alphabet) {
            every_name.push_back(std::string{a, b});
            for (char c : alphabet) {
                every_name.push_back(std::string{a, b, c});
            }
        }
    }
    every_name.emplace_back("a/b");
    auto expect_scan = [&](const std::string& listed, const char* when) {
        std::string name = listed;
        resolve_name_nocase(name, path_);
        EXPECT_EQ(name, scanned(listed)) << "listed \"" << listed << "\" " << when;
    };

    for (int i = 0; i < 40; ++i) {
        std::string name = random_name();
        if (i % 5 == 0) {
            ::mkdir(name.c_str(), 0755);
        } else {
            create_file(name);
        }
    }
    // Once the directory has settled, one reading serves every lookup.
    wait_until_settled(".");
    for (const std::string& name : every_name) {
        expect_scan(name, "in a settled directory");
    }
    // Each change made right after a lookup, the first of them to a
    // directory that had settled.
    for (int step = 0; step < 300; ++step) {
        std::vector<std::string> entries = entries_here();
        const std::string& some_entry = entries[generator() % entries.size()];
        std::string name = random_name();
        switch (generator() % 4) {
        case 0:
            create_file(name);
            break;
        case 1:
            ::mkdir(name.c_str(), 0755);
            break;
        case 2:
            std::rename(some_entry.c_str(), name.c_str());
            break;
        default:
            std::remove(some_entry.c_str());
            break;
        }
        for (int probe = 0; probe < 4; ++probe) {
            expect_scan(random_name(), "after a change");
        }
    }
}

// An index that found no memory is not tried again in the run: each later
// lookup reads the directory once, as a scan does, rather than fail once
// more part-way through a reading and then scan. In a child, since the
// index stays given up for the rest of its process.
TEST_F(ResolveNameNocase, AfterTheIndexGaveUpEachLookupReadsTheDirectoryOnce)
{
    std::string why_not;
    if (!readings_kept_here(why_not)) {
        GTEST_SKIP() << why_not;
    }
    // Names enough that any index of them needs more than the allocations
    // let through.
    constexpr int FILES = 2000;
    auto name_of = [](int number) { return "entry_" + std::to_string(number) + std::string(80, 'x'); };
    for (int number = 0; number < FILES; ++number) {
        create_file(name_of(number));
    }
    wait_until_settled(".");
    child_outcome outcome = run_in_child(
        [&] {
            std::size_t one_reading = entries_here().size() + 1;
            end_run_when_memory_runs_out();
            failing_allocations_from no_index(4096);
            for (int lookup = 0; lookup < 4; ++lookup) {
                std::size_t before = readdir_calls();
                std::string listed = "ENTRY " + std::to_string(lookup * 500) + std::string(80, 'X');
                resolve_name_nocase(listed, path_);
                std::size_t calls = readdir_calls() - before;
                if (listed != name_of(lookup * 500) || (lookup > 0 && calls != one_reading)) {
                    std::fprintf(stderr, "lookup %d: found \"%s\" in %zu calls of readdir, one reading being %zu\n",
                                 lookup, listed.c_str(), calls, one_reading);
                    return 1;
                }
            }
            return 0;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ended && outcome.status == 0) << "status " << outcome.status << ": " << outcome.err;
}

std::uint32_t fnv1a(std::uint32_t state, std::string_view bytes)
{
    for (char byte : bytes) {
        state = (state ^ static_cast<unsigned char>(byte)) * 16777619U;
    }
    return state;
}

const std::string_view NAME_ALPHABET = "abcdefghijklmnopqrstuvwxyz0123456789";

// Two 4-byte blocks from the alphabet that take FNV-1a from state to one
// state. Each byte is xored in and then multiplied by an odd number, so two
// blocks meet where the states before their last bytes differ only in low
// bits that two last bytes of the alphabet cancel; such states share their
// upper bits, which is where they are sought.
std::pair<std::string, std::string> fnv1a_colliding_blocks(std::uint32_t state)
{
    std::map<std::uint32_t, std::vector<std::string>> heads_by_upper_bits;
    const std::size_t letters = NAME_ALPHABET.size();
    for (std::size_t number = 0; number < letters * letters * letters; ++number) {
        std::string head{NAME_ALPHABET[number / letters / letters], NAME_ALPHABET[number / letters % letters],
                         NAME_ALPHABET[number % letters]};
        std::uint32_t reached = fnv1a(state, head);
        std::vector<std::string>& near = heads_by_upper_bits[reached >> 7];
        for (const std::string& other : near) {
            auto difference = static_cast<char>(reached ^ fnv1a(state, other));
            for (char last : NAME_ALPHABET) {
                if (NAME_ALPHABET.find(static_cast<char>(last ^ difference)) != std::string_view::npos) {
                    return {head + last, other + static_cast<char>(last ^ difference)};
                }
            }
        }
        near.push_back(head);
    }
    return {};
}

// 2^stages names of 4 * stages bytes, all of one FNV-1a hash, as they are
// and upper-cased: Joux's multicollision, one pair of colliding blocks per
// stage, so that any choice of one block of each pair hashes alike.
std::vector<std::string> fnv1a_colliding_names(int stages)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::uint32_t state = 2166136261U;
    for (int stage = 0; stage < stages; ++stage) {
        pairs.push_back(fnv1a_colliding_blocks(state));
        state = fnv1a(state, pairs.back().first);
    }
    std::vector<std::string> names;
    for (std::size_t number = 0; number < std::size_t{1} << stages; ++number) {
        std::string name;
        for (int stage = 0; stage < stages; ++stage) {
            name += (number >> stage & 1) != 0 ? pairs[stage].second : pairs[stage].first;
        }
        names.push_back(name);
    }
    return names;
}

std::string upper_cased(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char byte) { return static_cast<char>(std::toupper(static_cast<unsigned char>(byte))); });
    return name;
}

// What the kept index spends on a name does not depend on the names. A
// directory of 4,096 names chosen to share one hash of their folded
// spelling (FNV-1a here; whoever knows a hash fixed in advance can do the
// same to it), looked up under their upper-case spellings and under as many
// more of that hash that it does not hold, takes no more comparisons of
// names than a directory of random names of their length from their
// alphabet; a table kept by that hash would walk one chain for each.
TEST_F(ResolveNameNocase, NamesChosenToCollideCostNoMoreThanRandomOnes)
{
    std::string why_not;
    if (!readings_kept_here(why_not)) {
        GTEST_SKIP() << why_not;
    }
    constexpr int STAGES = 12;
    std::vector<std::string> colliding = fnv1a_colliding_names(STAGES + 1);
    std::vector<std::string> random(colliding.size());
    std::mt19937 generator(25);
    for (std::string& name : random) {
        name.resize(colliding.front().size());
        for (char& byte : name) {
            byte = NAME_ALPHABET[generator() % NAME_ALPHABET.size()];
        }
    }
    struct data_set {
        const char* directory;
        std::vector<std::string> names;
        std::uint64_t comparisons = 0;
    };
    data_set data_sets[] = {{"colliding", std::move(colliding)}, {"random", std::move(random)}};
    // The first half is in the directory, in an order of no relation to the
    // names'; the second is only looked up.
    for (data_set& set : data_sets) {
        std::shuffle(set.names.begin(), set.names.begin() + (1 << STAGES), generator);
        ::mkdir(set.directory, 0755);
        for (std::size_t number = 0; number < std::size_t{1} << STAGES; ++number) {
            create_file(std::string(set.directory) + "/" + set.names[number]);
        }
    }
    for (const data_set& set : data_sets) {
        wait_until_settled(set.directory);
    }
    for (data_set& set : data_sets) {
        std::filesystem::current_path(set.directory);
        std::uint64_t before = index_comparisons();
        for (std::size_t number = 0; number < set.names.size(); ++number) {
            std::string name = upper_cased(set.names[number]);
            resolve_name_nocase(name, set.directory);
            ASSERT_EQ(name, number < std::size_t{1} << STAGES ? set.names[number] : upper_cased(set.names[number]))
                << "in " << set.directory;
        }
        set.comparisons = index_comparisons() - before;
        std::filesystem::current_path(path_);
    }
    EXPECT_LE(data_sets[0].comparisons, data_sets[1].comparisons * 5 / 4)
        << "random names take " << data_sets[1].comparisons;
}

} // namespace
