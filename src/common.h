// What every part of tallix shares: the error number, the quiet level, the
// texts of the credit lines and the error line.
#pragma once

#include <string_view>

// What a function that can fail returns: 0 for success, otherwise the
// errno value that says why, for the error line's system text.
using error_number = int;

// How much verification reports, as -q and -v leave it; the reporting policy
// is made from it once the options are read. Levels above 2 stay distinct,
// since a few messages are left out at exactly 2 only.
inline int quiet = 0;

inline constexpr const char* VERSION_TEXT = "";
inline constexpr const char* AUTHOR_CREDIT = "the tallix developers";
inline constexpr const char* WEB_ADDRESS = "https://github.com/tallix/tallix";

// "tallix: SUBJECT: TEXT" on standard error, SUBJECT (a name or a path)
// as shown_name shows it.
void print_error_text(std::string_view subject, const char* text);

// The error line whose TEXT is the system's message for error.
void print_error_line(std::string_view subject, error_number error);
