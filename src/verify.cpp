#include "verify.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "common.h"
#include "crc32.h"
#include "descriptors.h"
#include "nocase.h"
#include "report.h"
#include "sfv_format.h"

namespace {

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using unique_file = std::unique_ptr<std::FILE, file_closer>;

// 0 with the open listing, or the error number of the failed open.
[[nodiscard]] error_number open_listing(const std::string& path, unique_file& listing)
{
    unique_file opened(std::fopen(path.c_str(), "r"));
    if (!opened) {
        return errno;
    }
    if (error_number error = refuse_directory(::fileno(opened.get())); error != 0) {
        return error;
    }
    listing = std::move(opened);
    return 0;
}

// 0 once the listed names are taken from work_dir, or the error number of
// the failed change of directory. The empty text stays where the run began.
[[nodiscard]] error_number enter_work_dir(const std::string& work_dir)
{
    if (work_dir.empty() || ::chdir(work_dir.c_str()) == 0) {
        return 0;
    }
    return errno;
}

// Where verification of a listing's entries stopped.
enum class listing_end {
    complete,   // at the end of the listing
    malformed,  // at a line that is not one of a listing
    unreadable, // at a read of the listing that failed
};

struct entries_result {
    listing_end end = listing_end::complete;
    error_number read_error = 0; // why the listing could not be read on
    bool every_file_matched = true;
};

struct entry_context {
    const report_policy& policy;
    const std::string& work_dir;
    bool ignore_case;
    // What the lookups under ignore_case keep of the directory entered.
    kept_reading& reading;
};

// Opens the listed file; with ignore_case, a failed open is retried under
// the spelling that the directory gives, whatever the lookup found, and a
// kept reading of the directory that shows the first open would fail
// spares it. Returns 0 or the error number of the last attempt, with file
// closed.
[[nodiscard]] error_number open_listed_file(const entry_context& context, std::string& name, unique_fd& file)
{
    if (context.ignore_case && check_listed_spelling(context.reading, name) == spelling_added::no) {
        return open_file_readonly(name.c_str(), file);
    }
    error_number error = open_file_readonly(name.c_str(), file);
    // With ignore_case a directory counts as a file that cannot be opened,
    // so that the lookup may still find a file of that name.
    if (error == 0 && context.ignore_case) {
        error = refuse_directory(file.get());
    }
    if (error == 0 || !context.ignore_case) {
        return error;
    }
    if (error_number lookup_error = resolve_name_nocase(context.reading, name); lookup_error != 0) {
        report_run_error(context.policy, context.work_dir, lookup_error);
    }
    return open_file_readonly(name.c_str(), file);
}

// Checks one entry. name is the run's own buffer, which the case-insensitive
// lookup may rewrite.
[[nodiscard]] entry_result verify_entry(const entry_context& context, const listing_entry& entry, std::string& name)
{
    name.assign(entry.name);
    report_entry_start(context.policy, name);
    unique_fd file;
    std::uint32_t crc = 0;
    error_number error = open_listed_file(context, name, file);
    if (error == 0) {
        error = file_crc32(file.get(), crc);
        // A directory opens as a file does, and is reported as one whatever
        // reading it gave: most file systems fail the read with EISDIR, a
        // few return text about the directory. Its status is asked only for
        // a file that did not pass, which spares a call for every one that
        // does.
        if ((error != 0 || crc != entry.expected_crc) && refuse_directory(file.get()) == EISDIR) {
            error = EISDIR;
        }
    }
    if (error != 0) {
        return {entry_outcome::unreadable, error};
    }
    return {crc == entry.expected_crc ? entry_outcome::matched : entry_outcome::different, 0};
}

// Verifies the entries from the listing's current position to its end, to
// the first line that is not one of a listing, or to a read of it that
// fails.
[[nodiscard]] entries_result verify_entries(std::FILE* listing, const entry_context& context)
{
    entries_result result;
    listing_reader reader(listing);
    std::string name;
    for (;;) {
        listing_line line;
        if (error_number error = read_listing_line(reader, line); error != 0) {
            result.end = listing_end::unreadable;
            result.read_error = error;
            return result;
        }
        if (line.read == line_read::end) {
            return result;
        }
        listing_entry entry;
        switch (parse_listing_line(line, entry)) {
        case line_kind::skipped:
            break;
        case line_kind::malformed:
            result.end = listing_end::malformed;
            return result;
        case line_kind::entry: {
            entry_result checked = verify_entry(context, entry, name);
            report_entry(context.policy, name, checked);
            result.every_file_matched = result.every_file_matched && checked.outcome == entry_outcome::matched;
            break;
        }
        }
    }
}

} // namespace

int verify_listing(const std::string& sfv_path, const std::string& work_dir, bool ignore_case,
                   const report_policy& policy)
{
    report_banner(policy, sfv_path);
    unique_file listing;
    if (error_number error = open_listing(sfv_path, listing); error != 0) {
        report_run_error(policy, sfv_path, error);
        return 1;
    }
    // Only after the listing is open, so that a relative listing path is
    // taken from where the user started.
    if (error_number error = enter_work_dir(work_dir); error != 0) {
        report_run_error(policy, work_dir, error);
        return 1;
    }

    // Made once the directory is entered, which it describes, and ended
    // before this call returns.
    kept_reading reading{};
    entries_result result = verify_entries(listing.get(), {policy, work_dir, ignore_case, reading});
    listing.reset();
    bool passed = result.every_file_matched;
    switch (result.end) {
    case listing_end::complete:
        break;
    // The entries before it stand reported; the run ends with no summary.
    case listing_end::malformed:
        report_malformed_listing(sfv_path);
        return 1;
    // A listing that could not be read to its end leaves entries unchecked,
    // which must not pass for success.
    case listing_end::unreadable:
        report_run_error(policy, sfv_path, result.read_error);
        passed = false;
        break;
    }
    report_summary(policy, passed);
    return passed ? 0 : 1;
}
