// A reader of short options in the manner of POSIX getopt.
//
// It reads options from left to right and stops at the first argument that
// does not begin with "-", at a lone "-" (the first operand), or after "--"
// (which it consumes). It never reorders arguments, so options after the
// first operand are operands. Letters may be grouped ("-iq"); a letter
// followed by ":" in the option string takes a value, from the rest of the
// same argument ("-Cdir") or else from the next argument, whatever that
// holds ("-f -q" gives the value "-q"). ":" itself is never an option.
// It writes nothing: diagnostics are the caller's.
#pragma once

#include <string_view>

inline constexpr int OPTIONS_END = -1;
inline constexpr int OPTION_ILLEGAL = -2;
inline constexpr int OPTION_MISSING_VALUE = -3;

struct option_reader {
    int next_index = 1;          // the argument being read; after the end, the first operand
    int letter_pos = 0;          // position within that argument, 0 before its "-"
    const char* value = nullptr; // value of the last option that takes one
    char offending = '\0';       // the letter behind OPTION_ILLEGAL or OPTION_MISSING_VALUE
};

// Returns the next option letter, OPTIONS_END once the options are over,
// OPTION_ILLEGAL for a letter not in letters, or OPTION_MISSING_VALUE for a
// value-taking letter that ends the last argument.
int next_option(option_reader& reader, int argc, const char* const argv[], std::string_view letters);
