// The spelling that stands for every name matching a given one under -i:
// letters match whatever their case, and a space matches an underscore;
// and the bits from which a name's own spelling comes back from it.
#pragma once

#include <cstddef>
#include <string_view>

// True when a and b have the same length and every pair of bytes is equal,
// the same ASCII letter in either case, or a space and an underscore in
// either order. Only A-Z and a-z fold, whatever the locale, so bytes of 128
// and above match only themselves. This is an equivalence relation.
bool names_match_nocase(std::string_view a, std::string_view b);

// Writes name.size() bytes to folded: each byte of name with upper-case
// ASCII letters made lower case and underscores made spaces. Two names match
// exactly when their folded spellings are equal.
void fold_name(std::string_view name, char* folded);

// A name's spelling is kept as its folded bytes and a bit for each byte
// that the folding changed, eight bits to a byte: this many bytes of them
// for a name of length bytes.
constexpr std::size_t folding_change_bytes(std::size_t length)
{
    return (length + 7) / 8;
}

// fold_name, and the bits that tell which bytes of name the folding
// changed (folding_change_bytes of them) written to changed, in one pass.
void fold_name_noting_changes(std::string_view name, char* folded, unsigned char* changed);

// Whether name, which folds to folded, is spelled as the name whose
// folding changed the bytes that changed tells.
bool spelled_as(std::string_view folded, const unsigned char* changed, std::string_view name);

// Writes folded.size() bytes to spelling: the name's own spelling, from its
// folded bytes and the bits that tell which of them the folding changed (a
// lower-case letter that was upper case, or a space that was an underscore).
void unfold_name(std::string_view folded, const unsigned char* changed, char* spelling);
