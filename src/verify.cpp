#include "verify.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "common.h"
#include "crc32.h"
#include "descriptors.h"
#include "nocase.h"
#include "report.h"
#include "sfv_format.h"

namespace {

// 0 with the open listing, or the error number of the failed open.
[[nodiscard]] error_number open_listing(const std::string& path, unique_fd& listing)
{
    if (error_number error = open_file_readonly(path.c_str(), listing); error != 0) {
        return error;
    }
    if (error_number error = refuse_directory(listing.get()); error != 0) {
        listing.reset();
        return error;
    }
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

// Where the listed names are looked for under -i: the directory entered,
// which names a directory that cannot be read, and what the lookups keep of
// it.
struct nocase_lookup {
    const std::string& work_dir;
    kept_reading& reading;
};

// Under -i: tries the listed name first, unless the kept reading tells that
// its spelling is no entry, and looks it up where that open fails. A
// directory counts as a file that cannot be opened, so that the lookup may
// still find a file of that name. Returns not_known when the listed name
// opened, with file open; otherwise the entry to open, or none, when the
// listed name is to be opened again for the error that it gives.
[[nodiscard]] lookup_answer try_listed_name(const report_policy& policy, const nocase_lookup& lookup,
                                            const std::string& name, unique_fd& file)
{
    if (lookup_answer known = answer_before_open(lookup.reading, name); known.found != listed_name_found::not_known) {
        return known;
    }
    error_number error = open_file_readonly(name.c_str(), file);
    if (error == 0) {
        error = refuse_directory(file.get());
    }
    if (error == 0) {
        return {listed_name_found::not_known, nullptr, 0};
    }
    lookup_answer found = resolve_name_nocase(lookup.reading, name);
    if (found.error != 0) {
        report_run_error(policy, lookup.work_dir, found.error);
    }
    return found;
}

// The outcome for a listed file: error, the error of its open, or its
// checksum against expected.
[[nodiscard]] entry_result check_opened_file(const unique_fd& file, error_number error, std::uint32_t expected)
{
    std::uint32_t crc = 0;
    if (error == 0) {
        error = file_crc32(file.get(), crc);
        // A directory opens as a file does, and is reported as one whatever
        // reading it gave: most file systems fail the read with EISDIR, a
        // few return text about the directory. Its status is asked only for
        // a file that did not pass, which spares a call for every one that
        // does.
        if ((error != 0 || crc != expected) && refuse_directory(file.get()) == EISDIR) {
            error = EISDIR;
        }
    }
    if (error != 0) {
        return {entry_outcome::unreadable, error};
    }
    return {crc == expected ? entry_outcome::matched : entry_outcome::different, 0};
}

// Checks and reports one entry. name is the run's own buffer for the listed
// name, which this alone writes; under -i (lookup not null) the file may be
// opened, and reported, under the spelling of the entry found instead.
[[nodiscard]] entry_result verify_entry(const report_policy& policy, const nocase_lookup* lookup,
                                        const listing_entry& entry, std::string& name)
{
    name.assign(entry.name);
    report_entry_start(policy, name);
    const std::string* opened = &name;
    unique_fd file;
    error_number error = 0;
    if (lookup == nullptr) {
        error = open_file_readonly(name.c_str(), file);
    } else if (lookup_answer found = try_listed_name(policy, *lookup, name, file);
               found.found != listed_name_found::not_known) {
        if (found.found == listed_name_found::entry) {
            opened = found.spelling;
        }
        error = open_file_readonly(opened->c_str(), file);
    }
    entry_result checked = check_opened_file(file, error, entry.expected_crc);
    report_entry(policy, *opened, checked);
    return checked;
}

// Verifies the entries from the listing's current position to its end, to
// the first line that is not one of a listing, or to a read of it that
// fails.
[[nodiscard]] entries_result verify_entries(int listing, const report_policy& policy, const nocase_lookup* lookup)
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
            entry_result checked = verify_entry(policy, lookup, entry, name);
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
    unique_fd listing;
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
    nocase_lookup lookup{work_dir, reading};
    entries_result result = verify_entries(listing.get(), policy, ignore_case ? &lookup : nullptr);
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
