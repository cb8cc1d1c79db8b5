// An index of the names of one reading of a directory, which answers a
// case-insensitive lookup as a scan of that reading would: with the last
// name, in the order the names were added, that matches the one looked up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common.h"

// Each name is kept folded, once, when it enters: a length byte, the folded
// bytes, and a bit for each byte that the folding changed, from which the
// name's own spelling comes back. Kept in blocks that never move, so that
// growing never copies. Once all are in, sort_names orders them by a hash of
// the folded bytes, then by those bytes, then in the order they came, and
// notes where each bucket of hashes (those that begin with the same bits)
// starts, a bucket for every eight to sixteen names. A lookup folds the
// listed name once and searches its bucket by halves: ordinary names leave
// a few names there, in one or two cache lines. No set of names makes it
// slower than a search over the folded bytes alone: names that share a
// hash, or a bucket, are ordered by their bytes, so building takes at most
// n log n comparisons and a lookup log n, each of at most 255 bytes,
// whatever the names. Per entry that is the name, its length byte, a bit
// per byte, eight bytes of search array and half a byte of bucket starts.
struct name_index {
    struct block {
        std::unique_ptr<char[]> bytes;
        std::uint32_t used = 0;
    };
    std::vector<block> blocks;
    std::uint32_t names = 0;
    // Sorted once all names are in: the hash of each name's folded bytes
    // beside the name's offset in the blocks.
    struct hashed_name {
        std::uint32_t hash;
        std::uint32_t offset;
    };
    std::unique_ptr<hashed_name[]> sorted;
    // The names whose hashes have b in their top bucket_bits bits lie in
    // sorted from starts[b] up to starts[b + 1]; 2^bucket_bits buckets, the
    // smallest power of two above a sixteenth of the number of names.
    std::unique_ptr<std::uint32_t[]> starts;
    int bucket_bits = 0;
    // The listed name folded, and the spelling of the last name given back,
    // kept from one lookup to the next so that a lookup needs no memory of
    // its own.
    std::string listed;
    std::string spelling;
};

// Adds a name after those added so far. Returns 0, ENAMETOOLONG for a name
// longer than 255 bytes (longer than any Linux file system allows),
// EOVERFLOW when the blocks can address no more, or ENOMEM when memory runs
// out; after a failure the index is empty, so that none of its memory is
// held on the way that follows.
[[nodiscard]] error_number add_name(name_index& index, std::string_view name);

// Makes the names added so far ready for lookups. Returns 0, or ENOMEM with
// the index empty.
[[nodiscard]] error_number sort_names(name_index& index);

// Whether a name, byte for byte, is one of the names added.
enum class spelling_added { yes, no, unknown };

// How many of the names that match the one searched for a search reads,
// from the last back, to tell whether its own spelling is among them; when
// more match and none of those is it, the answer is unknown. Ordinary names
// match one name or none, and so are always answered; a flood of case
// variants of one name costs at most these few comparisons more.
inline constexpr int SPELLINGS_READ = 4;

// Where a search for a name ends in a sorted index: the last name added
// that matches it, if any (at offset), and whether the name as given is
// itself among those added. That needs no search of its own: the names that
// match sit together, in the order they came, before the place where the
// search ends.
struct search_end {
    bool matched = false;
    std::uint32_t offset = 0;
    spelling_added added = spelling_added::no;
};
[[nodiscard]] search_end search_name(name_index& index, std::string_view name);

// search_name in two halves, for a caller that has something else to wait
// on, such as a system call, between them. begin_search folds the name into
// the index and finds its bucket: the part of the search array, first to
// last, that holds every name of its hash; and it starts reading the first
// of those from memory, which then arrive while the caller waits.
// finish_search, given that start and the same name, with no other search
// of the index in between, answers as search_name does.
struct search_start {
    std::uint32_t hash = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
[[nodiscard]] search_start begin_search(name_index& index, std::string_view name);
[[nodiscard]] search_end finish_search(name_index& index, const search_start& start, std::string_view name);

// The spelling of the name kept at offset, as it was added, in the index's
// own buffer: good until the next call for that index.
[[nodiscard]] const std::string& spelling_at(name_index& index, std::uint32_t offset);

// For tests: what building and searching an index cost, in comparisons of
// two names, whatever the names. The calls without a count make the same
// comparisons and count none.
struct comparison_count {
    std::uint64_t comparisons = 0;
};
[[nodiscard]] error_number sort_names(name_index& index, comparison_count& count);
[[nodiscard]] search_end search_name(name_index& index, std::string_view name, comparison_count& count);

// The hash of a name's folded bytes that orders the search: eight bytes at a
// time, each word xored into the state, multiplied in and its high bits
// shifted down, then the last bytes and the high half of the result. Names
// that share a hash are told apart by their bytes, so the hash only has to
// spread ordinary names; it is no defence, and needs none.
inline constexpr std::uint64_t FOLDED_HASH_MULTIPLIER = 0x9E3779B97F4A7C15U;
inline constexpr int FOLDED_HASH_SHIFT = 29;
std::uint32_t folded_name_hash(std::string_view folded);

// Empties the index and gives back its memory.
void clear_index(name_index& index);
