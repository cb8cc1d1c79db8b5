#include "folded_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Eight bytes of a name folded at once: upper-case ASCII letters made lower
// case (they differ only in bit 5), an underscore made a space. Eight bytes
// at a time, since the names of one directory may all share a long start;
// each byte's top bit is kept apart from the sums, so that none carries into
// the next byte.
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
