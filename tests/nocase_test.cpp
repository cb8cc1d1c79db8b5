#include "nocase.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "captured_run.h"
#include "directory_entries.h"
#include "failing_allocation.h"
#include "failing_readdir.h"
#include "kept_readings.h"
#include "lookup_model.h"
#include "out_of_memory.h"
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

// Folding takes each byte alone, at every length and every place in the
// name: around a word of eight bytes, where the last word overlaps the one
// before it.
TEST(FoldName, FoldsEachByteAsTheRuleSaysAtEveryLength)
{
    auto folded = [](unsigned char byte) {
        return static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte == '_' ? ' ' : byte);
    };
    std::mt19937 generator(31);
    for (std::size_t length = 0; length <= 40; ++length) {
        for (int round = 0; round < 50; ++round) {
            std::string name(length, '\0');
            for (char& byte : name) {
                byte = static_cast<char>(generator());
            }
            std::string expected = name;
            std::transform(expected.begin(), expected.end(), expected.begin(),
                           [&](char byte) { return folded(static_cast<unsigned char>(byte)); });
            std::string result(length + 1, '#');
            fold_name(name, result.data());
            EXPECT_EQ(result, expected + "#") << "length " << length;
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

// The name that a lookup gives for listed: the entry found, or listed where
// none matches.
std::string resolved(kept_reading& reading, const std::string& listed)
{
    lookup_answer answer = resolve_name_nocase(reading, listed);
    EXPECT_EQ(answer.error, 0) << listed;
    EXPECT_NE(answer.found, listed_name_found::not_known) << listed;
    return answer.found == listed_name_found::entry ? *answer.spelling : listed;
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
    SKIP_UNLESS_READINGS_KEPT_HERE();
    scratch_.write("alpha", "");
    scratch_.write("gamma", "");
    auto settle = [] { wait_until_settled("."); };
    auto create_keeping_mtime = [this](const char* name) {
        return [this, name] {
            struct stat before {};
            ::stat(".", &before);
            scratch_.write(name, "");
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
            std::vector<std::string> order = directory_entries();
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
    kept_reading reading;
    for (const step& s : steps) {
        s.change();
        EXPECT_EQ(resolved(reading, s.listed), s.found) << "listed " << s.listed;
    }
}

// Before a listed name is opened, a kept reading tells that its spelling is
// no entry only while the directory is as the reading found it: once an
// entry of that spelling is created after the reading, or another renamed
// to it, the name is left to be opened as listed.
TEST_F(ResolveNameNocase, AListedSpellingIsKnownAsNoEntryOnlyWhileTheDirectoryIsUnchanged)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    scratch_.write("Alpha", "");
    scratch_.write("Beta", "");
    const std::pair<std::string, std::function<void()>> changes[] = {
        {"alpha", [this] { scratch_.write("alpha", ""); }},
        {"beta", [] { std::rename("Beta", "beta"); }},
    };
    for (const auto& [listed, change] : changes) {
        wait_until_settled(".");
        kept_reading reading;
        ASSERT_EQ(resolved(reading, "GAMMA"), "GAMMA");
        EXPECT_EQ(answer_before_open(reading, listed).found, listed_name_found::entry)
            << listed << " before the change";
        change();
        EXPECT_EQ(answer_before_open(reading, listed).found, listed_name_found::not_known)
            << listed << " after the change";
    }
}

struct folding_case {
    const char* what;
    folding_facts facts;
    const char* listed;
    bool answers;
};

// Whether a kept reading may tell before the open that a listed spelling is
// no entry, over what the directory's file system says. In a directory that
// folds letter case itself, holding "my file" and then "My_File" in that
// order, a listed "MY FILE" opens "my file", while the reading, whose rule
// also takes a space for an underscore, would give "My_File": so where the
// directory may fold, a name with a space or an underscore is opened first.
// Such directories cannot be made here, so their facts are the input.
TEST(KeptReadingMayAnswer, OnlyWhereTheDirectoryCannotFoldTheNameOtherwise)
{
    const folding_facts plain{EXT4_SUPER_MAGIC, 0, 0};
    const folding_facts casefold{EXT4_SUPER_MAGIC, 0, FS_CASEFOLD_FL};
    const folding_case cases[] = {
        {"ext4", plain, "MY FILE", true},
        {"ext4", plain, "MY_FILE", true},
        {"ext4, other flags", {EXT4_SUPER_MAGIC, 0, FS_NOATIME_FL | FS_IMMUTABLE_FL}, "MY FILE", true},
        {"a directory part", plain, "SUB/FILE", false},
        {"ext4 casefold", casefold, "MY FILE", false},
        {"ext4 casefold", casefold, "MY_FILE", false},
        {"ext4 casefold", casefold, "MYFILE", true},
        {"ext4 casefold, a directory part", casefold, "SUB/FILE", false},
        {"tmpfs casefold", {TMPFS_MAGIC, 0, FS_CASEFOLD_FL}, "A B", false},
        {"F2FS casefold", {F2FS_SUPER_MAGIC, 0, FS_CASEFOLD_FL}, "A_B", false},
        // XFS can fold ASCII case for the whole file system, with no flag.
        {"XFS", {XFS_SUPER_MAGIC, 0, 0}, "MY FILE", false},
        {"XFS", {XFS_SUPER_MAGIC, 0, 0}, "MYFILE", true},
        // Flags that cannot be asked may hide the folding; a file system
        // without flags has none.
        {"flags unknown", {EXT4_SUPER_MAGIC, EIO, 0}, "MY FILE", false},
        {"flags unknown", {BTRFS_SUPER_MAGIC, EPERM, 0}, "MYFILE", true},
        {"no flags at all", {BTRFS_SUPER_MAGIC, ENOTTY, 0}, "MY FILE", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kept_reading_may_answer(directory_may_fold_names(c.facts), c.listed), c.answers)
            << c.what << ", listed " << c.listed;
    }
}

// The same rule where a kept reading answers: in a settled directory of
// "my file" and "My_File", a listed "MY FILE" is known as no entry and gets
// the later of the two, unless the directory may fold names, when it is left
// to be opened as listed.
TEST_F(ResolveNameNocase, AReadingOfADirectoryThatMayFoldLeavesSpacesAndUnderscoresToTheOpen)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    scratch_.write("my file", "");
    scratch_.write("My_File", "");
    wait_until_settled(".");
    const std::string later = scanned(directory_entries(), "MY FILE");
    for (bool may_fold : {false, true}) {
        kept_reading reading;
        ASSERT_EQ(resolved(reading, "OTHER"), "OTHER");
        reading.directory_may_fold = may_fold;
        lookup_answer answer = answer_before_open(reading, "MY FILE");
        if (may_fold) {
            EXPECT_EQ(answer.found, listed_name_found::not_known);
        } else {
            ASSERT_EQ(answer.found, listed_name_found::entry);
            EXPECT_EQ(*answer.spelling, later);
        }
        EXPECT_EQ(answer_before_open(reading, "MYFILE").found, listed_name_found::no_entry) << "may fold " << may_fold;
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
    std::vector<std::string> every_name = names_of_up_to_three(alphabet);
    every_name.emplace_back("a/b");
    kept_reading reading;
    auto expect_scan = [&](const std::string& listed, const char* when) {
        EXPECT_EQ(resolved(reading, listed), scanned(directory_entries(), listed))
            << "listed \"" << listed << "\" " << when;
    };

    for (int i = 0; i < 40; ++i) {
        std::string name = random_name();
        if (i % 5 == 0) {
            ::mkdir(name.c_str(), 0755);
        } else {
            scratch_.write(name, "");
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
        std::vector<std::string> entries = directory_entries();
        const std::string& some_entry = entries[generator() % entries.size()];
        std::string name = random_name();
        switch (generator() % 4) {
        case 0:
            scratch_.write(name, "");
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
// more part-way through a reading and then scan. In a child, where running
// out of memory ends the process.
TEST_F(ResolveNameNocase, AfterTheIndexGaveUpEachLookupReadsTheDirectoryOnce)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    // Names enough that any index of them needs more than the allocations
    // let through.
    constexpr int FILES = 2000;
    auto name_of = [](int number) { return "entry_" + std::to_string(number) + std::string(80, 'x'); };
    for (int number = 0; number < FILES; ++number) {
        scratch_.write(name_of(number), "");
    }
    wait_until_settled(".");
    child_outcome outcome = run_in_child(
        [&] {
            std::size_t one_reading = directory_entries().size() + 1;
            end_run_when_memory_runs_out();
            failing_allocations_from no_index(4096);
            kept_reading reading;
            for (int lookup = 0; lookup < 4; ++lookup) {
                std::size_t before = readdir_calls();
                std::string listed = "ENTRY " + std::to_string(lookup * 500) + std::string(80, 'X');
                lookup_answer answer = resolve_name_nocase(reading, listed);
                std::size_t calls = readdir_calls() - before;
                std::string found = answer.spelling != nullptr ? *answer.spelling : listed;
                if (answer.error != 0 || found != name_of(lookup * 500) || (lookup > 0 && calls != one_reading)) {
                    std::fprintf(stderr, "lookup %d: found \"%s\" in %zu calls of readdir, one reading being %zu\n",
                                 lookup, found.c_str(), calls, one_reading);
                    return 1;
                }
            }
            return 0;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(outcome.ended && outcome.status == 0) << "status " << outcome.status << ": " << outcome.err;
}

// In a settled directory one reading serves every lookup, whatever they find
// and whatever the lengths of its names, the longest a file system allows
// included; a second reading would mean that the kept one never matched the
// directory again.
TEST_F(ResolveNameNocase, LookupsInASettledDirectoryReadItOnce)
{
    SKIP_UNLESS_READINGS_KEPT_HERE();
    const std::string longest = std::string(254, 'l') + "L";
    for (const std::string& name : {std::string("alpha"), std::string("Beta"), longest}) {
        scratch_.write(name, "");
    }
    wait_until_settled(".");
    std::size_t one_reading = directory_entries().size() + 1;
    std::size_t before = readdir_calls();
    const std::pair<std::string, std::string> lookups[] = {
        {"ALPHA", "alpha"}, {"beta", "Beta"}, {std::string(255, 'L'), longest}, {"gamma", "gamma"}, {"Alpha", "alpha"},
    };
    kept_reading reading;
    for (int round = 0; round < 3; ++round) {
        for (const auto& [listed, found] : lookups) {
            EXPECT_EQ(resolved(reading, listed), found);
        }
    }
    EXPECT_EQ(readdir_calls() - before, one_reading);
}

// No entry's name holds a "/", so a listed name with one is answered as it
// is, without reading the directory, settled or not.
TEST_F(ResolveNameNocase, ANameWithADirectoryPartIsAnsweredWithoutReading)
{
    ::mkdir("sub", 0755);
    scratch_.write("sub/file.txt", "");
    kept_reading reading;
    for (const char* listed : {"sub/File.txt", "SUB/", "/", "a/b/C"}) {
        std::size_t before = readdir_calls();
        EXPECT_EQ(resolved(reading, listed), listed);
        EXPECT_EQ(readdir_calls(), before) << listed;
    }
}

} // namespace
