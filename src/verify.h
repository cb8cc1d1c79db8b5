// Checking the files named in a listing.
#pragma once

#include <string>

// Verifies every entry of the listing at sfv_path, with the listed names
// taken from work_dir (the current directory when it is empty), reporting
// at the current quiet level. Returns 0 when every file was found and
// matched, otherwise 1. Ends the process with status 1 when the listing
// cannot be opened, work_dir cannot be entered, or a line is malformed.
int verify_listing(const std::string& sfv_path, const std::string& work_dir, bool ignore_case);

void print_verify_banner(const std::string& sfv_path);
