#include "name_index.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <new>
#include <numeric>

#include "folded_names.h"

namespace {

constexpr std::uint32_t BLOCK_BYTES = 1U << 16;
constexpr std::size_t LONGEST_NAME = UCHAR_MAX;

// A bucket for every eight to sixteen names: a bucket's part of the search
// array then takes one or two cache lines, and the bucket starts are few
// enough that the cache keeps most of them from one lookup to the next,
// where a start per name would be one more read from memory.
constexpr std::uint32_t NAMES_PER_BUCKET = 16;
constexpr std::size_t CACHE_LINE = 64;
constexpr std::size_t PREFETCHED = 4 * CACHE_LINE;

// A kept name: its length, then its folded bytes.
std::string_view folded_at(const name_index& index, std::uint32_t offset)
{
    const char* length = index.blocks[offset / BLOCK_BYTES].bytes.get() + offset % BLOCK_BYTES;
    return {length + 1, static_cast<unsigned char>(*length)};
}

// The bucket of a hash: its top bucket_bits bits (none, with one bucket).
std::uint32_t bucket_of(const name_index& index, std::uint32_t hash)
{
    return static_cast<std::uint32_t>(std::uint64_t{hash} >> (32 - index.bucket_bits));
}

// Calls visit(offset, folded bytes) for every name kept, in the order they
// came.
template <typename Visit> void for_each_name(const name_index& index, Visit visit)
{
    for (std::uint32_t number = 0; number < index.blocks.size(); ++number) {
        for (std::uint32_t at = 0; at < index.blocks[number].used;) {
            std::uint32_t offset = number * BLOCK_BYTES + at;
            std::string_view folded = folded_at(index, offset);
            visit(offset, folded);
            at += static_cast<std::uint32_t>(1 + folded.size() + folding_change_bytes(folded.size()));
        }
    }
}

} // namespace

std::uint32_t folded_name_hash(std::string_view folded)
{
    std::uint64_t hash = folded.size();
    std::size_t at = 0;
    for (; at + sizeof hash <= folded.size(); at += sizeof hash) {
        std::uint64_t word = 0;
        std::memcpy(&word, folded.data() + at, sizeof word);
        hash = (hash ^ word) * FOLDED_HASH_MULTIPLIER;
        hash ^= hash >> FOLDED_HASH_SHIFT;
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, folded.data() + at, folded.size() - at);
    hash = (hash ^ tail) * FOLDED_HASH_MULTIPLIER;
    return static_cast<std::uint32_t>(hash >> 32 ^ hash);
}

namespace {

// The order of the search is by hash, then, among names of one hash,
// shorter names first, then by the folded bytes: names that match compare
// equal, and only they. The hashes sit in the search array, so most
// comparisons read no name.
int compare_folded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    return std::memcmp(a.data(), b.data(), a.size());
}

// The bits kept after a name's folded bytes that tell which of them the
// folding changed.
const unsigned char* changes_at(const name_index& index, std::uint32_t offset)
{
    std::string_view folded = folded_at(index, offset);
    return reinterpret_cast<const unsigned char*>(folded.data() + folded.size());
}

// Comparisons counted for a test, or, in every other call, not at all.
struct uncounted {
    void operator()() const {}
};
struct counted {
    comparison_count& count;
    void operator()() const { ++count.comparisons; }
};

} // namespace

error_number add_name(name_index& index, std::string_view name)
{
    if (name.size() > LONGEST_NAME) {
        clear_index(index);
        return ENAMETOOLONG;
    }
    auto needed = static_cast<std::uint32_t>(1 + name.size() + folding_change_bytes(name.size()));
    try {
        if (index.blocks.empty() || index.blocks.back().used + needed > BLOCK_BYTES) {
            if (index.blocks.size() == UINT32_MAX / BLOCK_BYTES) {
                clear_index(index);
                return EOVERFLOW;
            }
            index.blocks.push_back({std::make_unique_for_overwrite<char[]>(BLOCK_BYTES), 0});
        }
    } catch (const std::bad_alloc&) {
        clear_index(index);
        return ENOMEM;
    }
    name_index::block& block = index.blocks.back();
    char* record = block.bytes.get() + block.used;
    record[0] = static_cast<char>(name.size());
    char* folded = record + 1;
    fold_name_noting_changes(name, folded, reinterpret_cast<unsigned char*>(folded + name.size()));
    block.used += needed;
    ++index.names;
    return 0;
}

namespace {

template <typename Count> error_number sort_names_counting(name_index& index, Count count)
{
    index.bucket_bits = static_cast<int>(std::bit_width(index.names / NAMES_PER_BUCKET));
    std::size_t buckets = std::size_t{1} << index.bucket_bits;
    try {
        index.starts = std::make_unique<std::uint32_t[]>(buckets + 1);
        index.sorted = std::make_unique_for_overwrite<name_index::hashed_name[]>(index.names);
        index.listed.reserve(LONGEST_NAME);
        index.spelling.reserve(LONGEST_NAME);
    } catch (const std::bad_alloc&) {
        clear_index(index);
        return ENOMEM;
    }
    // The names of each bucket are counted, then placed from the bucket's
    // end backwards, which leaves starts at each bucket's first place. The
    // hashes are computed once more for that rather than kept, which would
    // take memory for every name.
    std::uint32_t* starts = index.starts.get();
    for_each_name(
        index, [&](std::uint32_t, std::string_view folded) { ++starts[bucket_of(index, folded_name_hash(folded))]; });
    std::partial_sum(starts, starts + buckets, starts);
    starts[buckets] = index.names;
    for_each_name(index, [&](std::uint32_t offset, std::string_view folded) {
        std::uint32_t hash = folded_name_hash(folded);
        index.sorted[--starts[bucket_of(index, hash)]] = {hash, offset};
    });
    // Offsets grow in the order the names came, so ordering matching names
    // by offset puts the one that a scan would end with last among them.
    auto before = [&index, count](const name_index::hashed_name& a, const name_index::hashed_name& b) {
        count();
        if (a.hash != b.hash) {
            return a.hash < b.hash;
        }
        int order = compare_folded(folded_at(index, a.offset), folded_at(index, b.offset));
        return order < 0 || (order == 0 && a.offset < b.offset);
    };
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        std::sort(index.sorted.get() + starts[bucket], index.sorted.get() + starts[bucket + 1], before);
    }
    return 0;
}

} // namespace

error_number sort_names(name_index& index)
{
    return sort_names_counting(index, uncounted{});
}

error_number sort_names(name_index& index, comparison_count& count)
{
    return sort_names_counting(index, counted{count});
}

search_start begin_search(name_index& index, std::string_view name)
{
    if (name.size() > LONGEST_NAME) {
        return {};
    }
    index.listed.resize(name.size());
    fold_name(name, index.listed.data());
    std::uint32_t hash = folded_name_hash(index.listed);
    // Names that match share the hash, and so the bucket.
    std::uint32_t bucket = bucket_of(index, hash);
    search_start start{hash, index.starts[bucket], index.starts[bucket + 1]};
    // The first lines of the bucket, and the one where it ends: as much as
    // an ordinary bucket takes, never more whatever the names.
    const char* from = reinterpret_cast<const char*>(index.sorted.get() + start.first);
    std::size_t bytes = std::min(std::size_t{start.last - start.first} * sizeof(name_index::hashed_name), PREFETCHED);
    for (std::size_t at = 0; at < bytes; at += CACHE_LINE) {
        __builtin_prefetch(from + at);
    }
    if (bytes != 0) {
        __builtin_prefetch(from + bytes - 1);
    }
    return start;
}

namespace {

template <typename Count>
search_end finish_search_counting(name_index& index, const search_start& start, std::string_view name, Count count)
{
    std::uint32_t hash = start.hash;
    const name_index::hashed_name* first = index.sorted.get() + start.first;
    const name_index::hashed_name* last = index.sorted.get() + start.last;
    // Past the last name that matches; the one before it matches too, if
    // any name does, and so may a few before that.
    const name_index::hashed_name* after = std::upper_bound(
        first, last, hash, [&index, count](std::uint32_t listed_hash, const name_index::hashed_name& kept) {
            count();
            if (listed_hash != kept.hash) {
                return listed_hash < kept.hash;
            }
            return compare_folded(index.listed, folded_at(index, kept.offset)) < 0;
        });
    auto matches = [&index, hash](const name_index::hashed_name& kept) {
        return kept.hash == hash && folded_at(index, kept.offset) == index.listed;
    };
    if (after == first || !matches(after[-1])) {
        return {};
    }
    search_end end{true, after[-1].offset, spelling_added::unknown};
    const name_index::hashed_name* kept = after - 1;
    for (int read = 0; read < SPELLINGS_READ; ++read, --kept) {
        count();
        if (spelled_as(folded_at(index, kept->offset), changes_at(index, kept->offset), name)) {
            end.added = spelling_added::yes;
            break;
        }
        if (kept == first || !matches(kept[-1])) {
            end.added = spelling_added::no;
            break;
        }
    }
    return end;
}

} // namespace

search_end finish_search(name_index& index, const search_start& start, std::string_view name)
{
    return finish_search_counting(index, start, name, uncounted{});
}

search_end search_name(name_index& index, std::string_view name)
{
    search_start start = begin_search(index, name);
    return finish_search_counting(index, start, name, uncounted{});
}

search_end search_name(name_index& index, std::string_view name, comparison_count& count)
{
    search_start start = begin_search(index, name);
    return finish_search_counting(index, start, name, counted{count});
}

const std::string& spelling_at(name_index& index, std::uint32_t offset)
{
    std::string_view folded = folded_at(index, offset);
    index.spelling.resize(folded.size());
    unfold_name(folded, changes_at(index, offset), index.spelling.data());
    return index.spelling;
}

void clear_index(name_index& index)
{
    index.blocks = std::vector<name_index::block>();
    index.sorted.reset();
    index.starts.reset();
    index.bucket_bits = 0;
    index.listed = std::string();
    index.spelling = std::string();
    index.names = 0;
}
