#include "folded_names.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101U;
constexpr std::uint64_t TOP_BITS = ONES * 0x80;

// Eight bytes of a name folded at once: upper-case ASCII letters made lower
// case (they differ only in bit 5), an underscore made a space. Eight bytes
// at a time, since the names of one directory may all share a long start;
// each byte's top bit is kept apart from the sums, so that none carries into
// the next byte.
std::uint64_t folded_word(std::uint64_t bytes)
{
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
// eight, some of them seen already: a whole word either way, which is read
// without a call. A name shorter than a word is read whole, with zeros after
// it.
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

// The change bits are handled a group of eight bytes at a time: a group is
// read into a word with its first byte lowest, whatever the machine's byte
// order, so that byte i of the word is bit i of the group's change byte.
constexpr std::size_t GROUP = 8;

// The group of bytes at at, with zeros past size.
std::uint64_t group_at(const char* bytes, std::size_t size, std::size_t at)
{
    std::uint64_t group = 0;
    std::memcpy(&group, bytes + at, std::min(GROUP, size - at));
    if constexpr (std::endian::native == std::endian::big) {
        group = __builtin_bswap64(group);
    }
    return group;
}

// Writes the group at at, up to size.
void put_group(char* bytes, std::size_t size, std::size_t at, std::uint64_t group)
{
    if constexpr (std::endian::native == std::endian::big) {
        group = __builtin_bswap64(group);
    }
    std::memcpy(bytes + at, &group, std::min(GROUP, size - at));
}

// The top bit of each byte that is not zero; the low bits are summed apart
// from it, so that nothing carries into the next byte.
std::uint64_t nonzero_bytes(std::uint64_t word)
{
    return (((word & ~TOP_BITS) + ~TOP_BITS) | word) & TOP_BITS;
}

// Bit i of the result for the top bit of byte i: the multiplier moves the
// top bit of byte i to bit 56 + i, and every other product lands below bit
// 56 or past the word, each on a bit of its own, so none carries.
unsigned char gathered(std::uint64_t top_bits)
{
    return static_cast<unsigned char>((top_bits >> 7) * 0x0102040810204080U >> 56);
}

// A folded group spelled back where its change byte says the folding
// changed it: a lower-case letter that was upper case (they differ in bit
// 5), a space that was an underscore (they differ in the seven low bits).
std::uint64_t unfolded(std::uint64_t group, unsigned char changed)
{
    std::uint64_t each_bit = (changed * ONES) & 0x8040201008040201U;
    std::uint64_t changed_bytes = (nonzero_bytes(each_bit) >> 7) * 0xFF;
    std::uint64_t spaces = ((~nonzero_bytes(group ^ ONES * ' ') & TOP_BITS) >> 7) * 0xFF;
    std::uint64_t flips = (spaces & ONES * (' ' ^ '_')) | (~spaces & ONES * ('a' ^ 'A'));
    return group ^ (changed_bytes & flips);
}

} // namespace

bool names_match_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t at = 0; at < a.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word_a = word_at(a, at);
        std::uint64_t word_b = word_at(b, at);
        // Equal bytes fold alike, which is all that the long starts that
        // names in one directory often share need.
        if (word_a != word_b && folded_word(word_a) != folded_word(word_b)) {
            return false;
        }
    }
    return true;
}

void fold_name(std::string_view name, char* folded)
{
    // Folding takes each byte alone, so the last word, which overlaps the
    // one before it, writes those bytes again as they were.
    for (std::size_t at = 0; at < name.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = folded_word(word_at(name, at));
        if (name.size() >= sizeof word) {
            std::memcpy(folded + std::min(at, name.size() - sizeof word), &word, sizeof word);
        } else {
            std::memcpy(folded, &word, name.size());
        }
    }
}

void fold_name_noting_changes(std::string_view name, char* folded, unsigned char* changed)
{
    // A group read past the name's end holds zeros, which fold to zeros and
    // change nothing.
    for (std::size_t at = 0; at < name.size(); at += GROUP) {
        std::uint64_t group = group_at(name.data(), name.size(), at);
        std::uint64_t folded_group = folded_word(group);
        put_group(folded, name.size(), at, folded_group);
        changed[at / GROUP] = gathered(nonzero_bytes(group ^ folded_group));
    }
}

bool spelled_as(std::string_view folded, const unsigned char* changed, std::string_view name)
{
    for (std::size_t at = 0; at < folded.size(); at += GROUP) {
        if (unfolded(group_at(folded.data(), folded.size(), at), changed[at / GROUP]) !=
            group_at(name.data(), folded.size(), at)) {
            return false;
        }
    }
    return true;
}

void unfold_name(std::string_view folded, const unsigned char* changed, char* spelling)
{
    for (std::size_t at = 0; at < folded.size(); at += GROUP) {
        put_group(spelling, folded.size(), at,
                  unfolded(group_at(folded.data(), folded.size(), at), changed[at / GROUP]));
    }
}
