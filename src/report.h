// What verification tells the user. The quiet level is read once into a
// policy that says which reports are written; verification decides what
// happened to each file and to the run, and every text about it is written
// here.
#pragma once

#include <string_view>

#include "common.h"

// How each listed file is reported, on standard error.
enum class entry_reports {
    lines,    // a line per file: its listed name padded to 49 columns, then the result
    failures, // an error line for each file that is missing, unreadable or different
    none,
};

// What a run of verification writes. A listing that is not one tallix can
// read is reported under every policy, since the run ends there with no
// summary to show it.
struct report_policy {
    bool banner = true; // the credit lines and the verifying line, first
    entry_reports entries = entry_reports::lines;
    // The error lines for a listing that cannot be opened or read to its
    // end, and for a directory that cannot be entered or read.
    bool run_errors = true;
    bool summary = true; // the rule and the verdict, on standard output
};

// The policy of a quiet level: 0 says everything, 1 only what failed, 2
// nothing but a malformed listing. Above 2 the run's own error lines come
// back, so that -qqq still tells why nothing was checked.
[[nodiscard]] report_policy policy_for_quiet_level(int quiet_level);

enum class entry_outcome {
    matched,
    different,  // read whole, with another checksum than the listed one
    unreadable, // missing, a directory, or failed to open or to read
};

struct entry_result {
    entry_outcome outcome = entry_outcome::matched;
    error_number error = 0; // why an unreadable file could not be read
};

void report_banner(const report_policy& policy, std::string_view sfv_path);

// The start of a file's line, written before the file is opened so that the
// name shows while a large file is read; listed_name as the listing gives it.
void report_entry_start(const report_policy& policy, std::string_view listed_name);

// The end of a file's line, or its error line under name, the spelling that
// the file was last looked for under.
void report_entry(const report_policy& policy, std::string_view name, const entry_result& result);

// A failure of the run itself: a listing or a directory (subject) that
// cannot be opened, entered or read.
void report_run_error(const report_policy& policy, std::string_view subject, error_number error);

void report_malformed_listing(std::string_view sfv_path);

void report_summary(const report_policy& policy, bool every_file_matched);
