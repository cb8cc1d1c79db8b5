// Checking the files named in a listing.
#pragma once

#include <string>

#include "report.h"

// Verifies every entry of the listing at sfv_path, with the listed names
// taken from work_dir (the current directory when it is empty, otherwise
// the working directory from then on), reporting as policy says. Returns 0
// when every file was found and matched, otherwise 1. A listing that cannot
// be opened, a work_dir that cannot be entered and a malformed line stop
// the run where they are found: 1 after their error line, with no entry
// checked after them and no summary.
[[nodiscard]] int verify_listing(const std::string& sfv_path, const std::string& work_dir, bool ignore_case,
                                 const report_policy& policy);
