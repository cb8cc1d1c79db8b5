#include "name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failing_allocation.h"
#include "folded_names.h"
#include "lookup_model.h"

namespace {

name_index index_of(const std::vector<std::string>& names, comparison_count& count)
{
    name_index index;
    for (const std::string& name : names) {
        EXPECT_EQ(add_name(index, name), 0) << name;
    }
    EXPECT_EQ(sort_names(index, count), 0);
    return index;
}

name_index index_of(const std::vector<std::string>& names)
{
    comparison_count uncounted;
    return index_of(names, uncounted);
}

// The name that the index gives for listed: the last name added that
// matches it, or listed where none does.
std::string looked_up(name_index& index, const std::string& listed, comparison_count& count)
{
    search_end end = search_name(index, listed, count);
    return end.matched ? std::string(spelling_at(index, end.offset)) : listed;
}

std::string looked_up(name_index& index, const std::string& listed)
{
    search_end end = search_name(index, listed);
    return end.matched ? std::string(spelling_at(index, end.offset)) : listed;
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

// Every name of one to three bytes from a few letters in both cases, a
// space, an underscore and bytes that fold to nothing else, in an order of
// no relation to theirs, so that most names have several spellings in the
// index, the last of which must be found, and every listed name that is
// missing is looked up too. Whether the listed spelling itself was added is
// told as a plain scan tells it, as far as the few matching names read.
TEST(NameIndex, AnswersAsAScanOfItsNamesInTheirOrder)
{
    const std::string alphabet = "aAbB _-\xE1\xC1";
    std::vector<std::string> every_name = names_of_up_to_three(alphabet);
    std::mt19937 generator(29);
    for (std::size_t kept :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{40}, every_name.size() / 3}) {
        std::vector<std::string> names = every_name;
        std::shuffle(names.begin(), names.end(), generator);
        names.resize(kept);
        name_index index = index_of(names);
        for (const std::string& listed : every_name) {
            EXPECT_EQ(looked_up(index, listed), scanned(names, listed)) << "listed \"" << listed << "\" among " << kept;
            EXPECT_EQ(search_name(index, listed).added, spelling_among(names, listed))
                << "listed \"" << listed << "\" among " << kept;
        }
    }
}

// Against one name, or none, every missing name sorts before or after all
// that the index holds, so the search ends at one end of its array or the
// other and must look no further.
TEST(NameIndex, NamesPastEitherEndOfTheIndexAreNotFound)
{
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{}, std::vector<std::string>{"m"}, std::vector<std::string>{"m", "M"}}) {
        name_index index = index_of(names);
        for (const char* listed :
             {"!", "-", " ", "",  "\x01", "\xFF", "zzz", "~", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
              "a", "b", "c", "d", "e",    "f",    "g",   "h", "i",
              "j", "k", "l", "n", "o",    "p"}) {
            EXPECT_EQ(looked_up(index, listed), listed) << "among " << names.size();
        }
    }
}

// What the index gives back is the name as it was added, byte for byte,
// whatever the folding changed in it; names of up to 255 bytes are taken,
// as every Linux file system allows, and one longer empties the index.
TEST(NameIndex, GivesBackEachNameAsItWasSpelledUpTo255Bytes)
{
    std::string longest = "A_" + std::string(249, 'x') + "Z z\xC9";
    ASSERT_EQ(longest.size(), 255U);
    const std::vector<std::string> names = {"My_File.TXT", "a b_C", "\xC9t\xE9_", "_ _", longest, "Q"};
    name_index index = index_of(names);
    for (const std::string& name : names) {
        std::string folded(name.size(), '\0');
        fold_name(name, folded.data());
        EXPECT_EQ(looked_up(index, folded), name);
    }
    EXPECT_EQ(add_name(index, std::string(256, 'x')), ENAMETOOLONG);
    EXPECT_EQ(index.names, 0U);
    EXPECT_TRUE(index.blocks.empty());
}

// Spellings are kept and given back a group of eight bytes at a time: names
// of every length to 40, around the end of each group, of letters in both
// cases, spaces, underscores and bytes that fold to nothing else, come back
// as a scan of them gives them, and the index tells as a scan does whether
// each, and each with one byte respelled, was added.
TEST(NameIndex, GivesBackEveryNameAsSpelledAtEveryLength)
{
    const std::string alphabet = "aZz _-\xC1\xE1\xFF";
    std::mt19937 generator(43);
    auto respelled = [](std::string name, std::size_t at) {
        char& byte = name[at];
        bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
        byte = byte == ' ' ? '_' : byte == '_' ? ' ' : static_cast<char>(letter ? byte ^ ('a' ^ 'A') : byte);
        return name;
    };
    for (std::size_t length = 1; length <= 40; ++length) {
        std::vector<std::string> names(20, std::string(length, ' '));
        for (std::string& name : names) {
            for (char& byte : name) {
                byte = alphabet[generator() % alphabet.size()];
            }
        }
        name_index index = index_of(names);
        for (const std::string& name : names) {
            std::string folded(length, '\0');
            fold_name(name, folded.data());
            std::string other = respelled(name, generator() % length);
            EXPECT_EQ(looked_up(index, folded), scanned(names, folded)) << "length " << length;
            EXPECT_EQ(looked_up(index, other), scanned(names, other)) << "length " << length;
            EXPECT_EQ(search_name(index, name).added, spelling_among(names, name)) << name;
            EXPECT_EQ(search_name(index, other).added, spelling_among(names, other)) << other;
        }
    }
}

// Where memory runs out, adding a name or sorting the names leaves the index
// empty, holding none of its memory; built again, it knows only the names
// added since, as a scan of them would.
TEST(NameIndex, RunningOutOfMemoryLeavesTheIndexEmpty)
{
    std::vector<std::string> before(2000);
    for (std::size_t number = 0; number < before.size(); ++number) {
        before[number] = "Entry " + std::to_string(number) + std::string(80, 'x');
    }
    const std::vector<std::string> after = {"later", "Entry 7"};
    auto expect_only_later_names = [&](name_index& index, const char* where) {
        EXPECT_EQ(index.names, 0U) << where;
        EXPECT_TRUE(index.blocks.empty()) << where;
        EXPECT_EQ(index.sorted, nullptr) << where;
        EXPECT_EQ(index.starts, nullptr) << where;
        for (const std::string& name : after) {
            ASSERT_EQ(add_name(index, name), 0);
        }
        ASSERT_EQ(sort_names(index), 0);
        for (const std::string& listed : {upper_cased(before[7]), std::string("LATER"), std::string("Entry_7")}) {
            EXPECT_EQ(looked_up(index, listed), scanned(after, listed)) << where;
        }
    };
    {
        name_index index;
        ASSERT_EQ(add_name(index, before[0]), 0);
        int error_number = 0;
        {
            // The first block is in; the next cannot be had.
            failing_allocations_from no_more_blocks(4096);
            for (std::size_t number = 1; number < before.size() && error_number == 0; ++number) {
                error_number = add_name(index, before[number]);
            }
        }
        ASSERT_EQ(error_number, ENOMEM);
        expect_only_later_names(index, "after adding a name");
    }
    // 2,000 names take 129 bucket starts of four bytes, then a search array
    // of eight bytes a name: the first fails from 512 bytes, the second
    // alone from 4,096.
    for (const auto& [failing_from, where] :
         {std::pair{512, "without bucket starts"}, std::pair{4096, "without a search array"}}) {
        name_index index;
        for (const std::string& name : before) {
            ASSERT_EQ(add_name(index, name), 0);
        }
        int error_number = 0;
        {
            failing_allocations_from no_memory(failing_from);
            error_number = sort_names(index);
        }
        ASSERT_EQ(error_number, ENOMEM) << where;
        expect_only_later_names(index, where);
    }
}

// Names that collide in a well-known fixed hash cost the index no more than
// any names. An index of 4,096 names chosen to share one FNV-1a hash of
// their folded spelling (the hash that indexes of names commonly take, which
// anyone can collide in advance), looked up under their upper-case spellings
// and under as many more of that hash that it does not hold, takes no more
// comparisons of names than an index of random names of their length from
// their alphabet: its own hash spreads them over its buckets as it does any
// names, where an index kept by FNV-1a would search all of them for each.
// Names that collide in the index's own hash are the next test's.
TEST(NameIndex, NamesChosenToCollideCostNoMoreThanRandomOnes)
{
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
    std::uint64_t comparisons[2] = {};
    int set = 0;
    for (std::vector<std::string>* names : {&colliding, &random}) {
        // The first half is in the index, in an order of no relation to the
        // names'; the second is only looked up.
        std::shuffle(names->begin(), names->begin() + (1 << STAGES), generator);
        comparison_count count;
        name_index index = index_of({names->begin(), names->begin() + (1 << STAGES)}, count);
        for (std::size_t number = 0; number < names->size(); ++number) {
            std::string name = upper_cased((*names)[number]);
            ASSERT_EQ(looked_up(index, name, count),
                      number < std::size_t{1} << STAGES ? (*names)[number] : upper_cased((*names)[number]));
        }
        comparisons[set++] = count.comparisons;
    }
    EXPECT_LE(comparisons[0], comparisons[1] * 5 / 4) << "random names take " << comparisons[1];
}

// A 16-byte name whose folded bytes have the given hash of the index's own:
// the first eight bytes are lower-case letters, and the last eight the word
// that takes the state after the first to the one whose last multiplication
// leaves the hash in the low half of the result and zeros in the high half,
// where its bytes are a folded name's (no NUL, "/", upper-case letter or
// underscore). Each step of the hash can be undone: the multiplier is odd,
// and a shift of 29 bits xored in is undone by xoring in the shifts of 29
// and 58.
std::string name_of_hash(std::uint32_t hash, std::mt19937& generator)
{
    constexpr std::uint64_t ODD = FOLDED_HASH_MULTIPLIER;
    std::uint64_t inverse = ODD; // Newton's iteration doubles the good low bits
    for (int step = 0; step < 5; ++step) {
        inverse *= 2 - ODD * inverse;
    }
    auto mixed = [](std::uint64_t state, std::uint64_t word) {
        std::uint64_t product = (state ^ word) * ODD;
        return product ^ product >> FOLDED_HASH_SHIFT;
    };
    const std::uint64_t target = std::uint64_t{hash} * inverse;
    std::uint64_t unshifted = target ^ target >> FOLDED_HASH_SHIFT ^ target >> 2 * FOLDED_HASH_SHIFT;
    for (;;) {
        std::string name(16, '\0');
        for (std::size_t at = 0; at < 8; ++at) {
            name[at] = static_cast<char>('a' + generator() % 26);
        }
        std::uint64_t first = 0;
        std::memcpy(&first, name.data(), sizeof first);
        std::uint64_t second = unshifted * inverse ^ mixed(16, first);
        std::memcpy(name.data() + 8, &second, sizeof second);
        bool folded = std::none_of(name.begin() + 8, name.end(), [](char byte) {
            return byte == '\0' || byte == '/' || byte == '_' || (byte >= 'A' && byte <= 'Z');
        });
        if (folded) {
            return name;
        }
    }
}

// Names that share the index's own hash are searched by their bytes, and
// names that only share a bucket by their hashes: the answers stay a
// scan's, among case variants too, and the comparisons no more for one hash
// than for one bucket, each of at most the name's bytes. Either way they
// stay within the bound of a search by halves: n log n for building, and a
// lookup log n and the few spellings that it reads.
TEST(NameIndex, NamesOfOneHashAnswerAsAScanInAsFewComparisons)
{
    std::mt19937 generator(37);
    std::vector<std::string> one_hash;
    std::vector<std::string> one_bucket;
    for (std::uint32_t number = 0; number < 1024; ++number) {
        one_hash.push_back(name_of_hash(0x01230000, generator));
        one_bucket.push_back(name_of_hash(0x01230000 + number, generator));
    }
    for (const std::string& name : one_hash) {
        ASSERT_EQ(folded_name_hash(name), 0x01230000U);
    }
    std::uint64_t lookup_comparisons[2] = {};
    int set = 0;
    for (const std::vector<std::string>* names : {&one_hash, &one_bucket}) {
        std::vector<std::string> kept(names->begin(), names->begin() + 512);
        for (std::size_t number = 0; number < 256; ++number) {
            kept.push_back(upper_cased((*names)[number]));
        }
        std::shuffle(kept.begin(), kept.end(), generator);
        comparison_count count;
        name_index index = index_of(kept, count);
        std::uint64_t building = count.comparisons;
        const auto log_n = static_cast<std::uint64_t>(std::bit_width(kept.size()));
        EXPECT_LE(building, 2 * kept.size() * log_n) << "set " << set;
        for (const std::string& listed : *names) {
            std::string upper = upper_cased(listed);
            ASSERT_EQ(looked_up(index, upper, count), scanned(kept, upper));
        }
        lookup_comparisons[set] = count.comparisons - building;
        EXPECT_LE(lookup_comparisons[set], names->size() * (log_n + SPELLINGS_READ)) << "set " << set;
        ++set;
    }
    EXPECT_LE(lookup_comparisons[0], lookup_comparisons[1] * 5 / 4)
        << "names of one bucket take " << lookup_comparisons[1];
}

// The first and last buckets, buckets left empty, and names either side of
// every boundary between buckets: names whose hashes are the ends of the
// range of hashes and the values either side of each 64th of it, and names
// of only the first and last hashes of the range, whose indexes leave every
// bucket between those two empty; in indexes of sizes on either side of
// each number of buckets, with their case variants, answer as a scan of
// them does.
TEST(NameIndex, NamesAtTheEdgesOfTheBucketsAnswerAsAScan)
{
    std::mt19937 generator(41);
    std::vector<std::uint32_t> spread = {0, UINT32_MAX};
    for (std::uint32_t sixty_fourth = 1; sixty_fourth < 64; ++sixty_fourth) {
        spread.push_back((sixty_fourth << 26) - 1);
        spread.push_back(sixty_fourth << 26);
    }
    std::vector<std::uint32_t> at_the_ends;
    for (int copy = 0; copy < 32; ++copy) {
        for (std::uint32_t hash : {0U, 1U, UINT32_MAX - 1, UINT32_MAX}) {
            at_the_ends.push_back(hash);
        }
    }
    for (const std::vector<std::uint32_t>* hashes : {&spread, &at_the_ends}) {
        std::vector<std::string> spellings;
        std::vector<std::string> listed;
        for (std::uint32_t hash : *hashes) {
            std::string name = name_of_hash(hash, generator);
            spellings.push_back(name);
            spellings.push_back(upper_cased(name));
            listed.push_back(name);
            listed.push_back(upper_cased(name));
            name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            listed.push_back(name);
        }
        std::shuffle(spellings.begin(), spellings.end(), generator);
        for (std::size_t kept : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256}) {
            std::vector<std::string> names(spellings.begin(), spellings.begin() + static_cast<std::ptrdiff_t>(kept));
            name_index index = index_of(names);
            for (const std::string& name : listed) {
                EXPECT_EQ(looked_up(index, name), scanned(names, name)) << "among " << kept;
                EXPECT_EQ(search_name(index, name).added, spelling_among(names, name)) << "among " << kept;
            }
        }
    }
}

} // namespace
