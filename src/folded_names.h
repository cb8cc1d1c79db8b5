// The spelling that stands for every name matching a given one under -i:
// letters match whatever their case, and a space matches an underscore.
#pragma once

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
