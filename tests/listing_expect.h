// Helpers for checking listings that tallix writes.
#pragma once

#include <ctime>
#include <string>

// Sets the modification time of path to the given local time and returns
// the text that a comment line shows for it ("09:05.33 2004-01-05").
// The year is wider than tm_year's int, since a file system may hold times
// whose year does not fit one.
std::string set_local_mtime(const std::string& path, long long year, int month, int day, int hour, int minute,
                            int second);

// The first header line that a run starting at `when` writes.
std::string header_line_at(std::time_t when);

// Checks that listing starts with a first header line for some second
// between before and after, inclusive, and returns the rest of it; returns
// a text starting with "BAD HEADER" otherwise, so the comparison that
// follows shows what was written.
std::string after_timed_header(const std::string& listing, std::time_t before, std::time_t after);

inline const std::string HEADER_LINE_2 = "; Written by the tallix developers - https://github.com/tallix/tallix\n";
