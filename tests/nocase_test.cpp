#include "nocase.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

// Each test runs in a directory of its own, as the current directory.
class ResolveNameNocase : public ::testing::Test {
protected:
    ResolveNameNocase() : home_(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallix-nocase-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~ResolveNameNocase() override
    {
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(path_);
    }
    ResolveNameNocase(const ResolveNameNocase&) = delete;
    ResolveNameNocase& operator=(const ResolveNameNocase&) = delete;

    std::filesystem::path home_;
    std::string path_;
};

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
        EXPECT_EQ(resolve_name_nocase(name, path_), 1);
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

} // namespace
