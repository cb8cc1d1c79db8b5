#include "verify.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "common.h"
#include "crc32.h"
#include "nocase.h"
#include "sfv_format.h"
#include "terminal.h"

namespace {

constexpr std::size_t RULE_WIDTH = 80;
// "--( Verifying: " and " )" leave this much of the rule for the path.
constexpr std::size_t SHOWN_PATH_LENGTH = 61;

// Listings saved by some Windows tools start with a UTF-8 byte-order mark.
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

struct file_closer {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using unique_file = std::unique_ptr<std::FILE, file_closer>;

// 0 with the open listing, or the error number of the failed open.
[[nodiscard]] int open_listing(const std::string& path, unique_file& listing)
{
    unique_file opened(std::fopen(path.c_str(), "r"));
    if (!opened) {
        return errno;
    }
    if (int error_number = refuse_directory(::fileno(opened.get())); error_number != 0) {
        return error_number;
    }
    listing = std::move(opened);
    return 0;
}

// 0 once the listed names are taken from work_dir, or the error number of
// the failed change of directory. The empty text stays where the run began.
[[nodiscard]] int enter_work_dir(const std::string& work_dir)
{
    if (work_dir.empty() || ::chdir(work_dir.c_str()) == 0) {
        return 0;
    }
    return errno;
}

// The listing that cannot be opened and the directory that cannot be
// entered end the run before any entry is looked at; this says why and
// gives the run's status.
int fail_with_error_line(const std::string& subject, int error_number)
{
    if (quiet != 2) {
        print_error_line(subject, error_number);
    }
    return 1;
}

void report_unreadable(const std::string& name, int error_number)
{
    if (quiet == 0) {
        std::fprintf(stderr, "%s\n", std::strerror(error_number));
    } else if (quiet == 1) {
        print_error_line(name, error_number);
    }
}

void report_checked(const std::string& name, bool matched)
{
    if (quiet == 0) {
        std::fputs(matched ? "OK\n" : "different CRC\n", stderr);
    } else if (quiet == 1 && !matched) {
        print_error_text(name, "Has a different CRC");
    }
}

// A listed directory counts as a file that cannot be opened, so that the
// case-insensitive lookup may still find a file of that name. Returns 0 or
// the error number, with file closed.
[[nodiscard]] int open_unless_directory(const std::string& name, unique_fd& file)
{
    int error_number = open_file_readonly(name.c_str(), file);
    if (error_number == 0) {
        error_number = refuse_directory(file.get());
    }
    if (error_number != 0) {
        file.reset();
    }
    return error_number;
}

// Opens the listed file; with ignore_case, a failed open is retried under
// the spelling that the directory gives, whatever the lookup found. Returns
// 0 or the error number of the last attempt.
[[nodiscard]] int open_listed_file(std::string& name, const std::string& work_dir, bool ignore_case, unique_fd& file)
{
    int error_number = open_unless_directory(name, file);
    if (error_number == 0 || !ignore_case) {
        return error_number;
    }
    if (int lookup_error = resolve_name_nocase(name); lookup_error != 0 && quiet != 2) {
        print_error_line(work_dir, lookup_error);
    }
    return open_unless_directory(name, file);
}

// Checks one entry and reports it. name is the run's own buffer, which the
// case-insensitive lookup may rewrite. Returns 0 when the file matched.
int verify_entry(const listing_entry& entry, std::string& name, const std::string& work_dir, bool ignore_case)
{
    name.assign(entry.name);
    // Written before the file is opened, so that the name shows while a
    // large file is read.
    if (quiet == 0) {
        std::fprintf(stderr, "%-49s ", shown_name(stderr, name).c_str());
    }
    unique_fd file;
    std::uint32_t crc = 0;
    int error_number = open_listed_file(name, work_dir, ignore_case, file);
    if (error_number == 0) {
        error_number = file_crc32(file.get(), crc);
    }
    if (error_number != 0) {
        report_unreadable(name, error_number);
        return 1;
    }
    bool matched = crc == entry.expected_crc;
    report_checked(name, matched);
    return matched ? 0 : 1;
}

enum class listing_end { complete, malformed };

// Verifies the entries from the listing's current position to its end, or
// to the first line that is not one of a listing. Returns 0, or the error
// number of a read of the listing that failed, which ends it there.
[[nodiscard]] int verify_entries(std::FILE* listing, const std::string& work_dir, bool ignore_case, int& status,
                                 listing_end& end)
{
    std::string line;
    std::string name;
    bool first_line = true;
    for (;;) {
        line_read read = line_read::end;
        if (int error_number = read_listing_line(listing, line, read); error_number != 0) {
            return error_number;
        }
        switch (read) {
        case line_read::end:
            end = listing_end::complete;
            return 0;
        // No listing that tallix writes holds such a line, and reading on
        // would let a single line take any amount of memory.
        case line_read::too_long:
            end = listing_end::malformed;
            return 0;
        case line_read::line:
            break;
        }
        std::string_view text(line);
        if (first_line && text.starts_with(BYTE_ORDER_MARK)) {
            text.remove_prefix(BYTE_ORDER_MARK.size());
            // A listing of nothing but the mark has no lines at all.
            if (text.empty()) {
                continue;
            }
        }
        first_line = false;
        listing_entry entry;
        switch (parse_listing_line(text, entry)) {
        case line_kind::skipped:
            break;
        case line_kind::malformed:
            end = listing_end::malformed;
            return 0;
        case line_kind::entry:
            status |= verify_entry(entry, name, work_dir, ignore_case);
            break;
        }
    }
}

void print_summary(int status)
{
    print_output("%s\n", std::string(RULE_WIDTH, '-').c_str());
    print_output("%s\a\n", status == 0 ? "Everything OK" : "Errors Occured");
}

} // namespace

void print_verify_banner(const std::string& sfv_path)
{
    print_credit_lines();
    // The verifying line is always 80 columns: a long path is cut, a short
    // one padded with "-" (at least two of them). The path is cut before it
    // is shown, since a cut through a character can leave bytes that a
    // terminal takes for a control.
    std::string_view cut = std::string_view(sfv_path).substr(0, SHOWN_PATH_LENGTH);
    std::size_t dashes = RULE_WIDTH - std::strlen("--( Verifying: ") - cut.size() - std::strlen(" )");
    std::fprintf(stderr, "--( Verifying: %s )%s\n", shown_name(stderr, cut).c_str(), std::string(dashes, '-').c_str());
}

int verify_listing(const std::string& sfv_path, const std::string& work_dir, bool ignore_case)
{
    if (quiet == 0) {
        print_verify_banner(sfv_path);
    }
    unique_file listing;
    if (int error_number = open_listing(sfv_path, listing); error_number != 0) {
        return fail_with_error_line(sfv_path, error_number);
    }
    // Only after the listing is open, so that a relative listing path is
    // taken from where the user started.
    if (int error_number = enter_work_dir(work_dir); error_number != 0) {
        return fail_with_error_line(work_dir, error_number);
    }

    int status = 0;
    listing_end end = listing_end::complete;
    int read_error = verify_entries(listing.get(), work_dir, ignore_case, status, end);
    listing.reset();
    // The entries before it stand reported; the run ends with no summary.
    if (end == listing_end::malformed) {
        print_error_text(sfv_path, "incorrect sfv file format");
        return 1;
    }
    // A listing that could not be read to its end leaves entries unchecked,
    // which must not pass for success.
    if (read_error != 0) {
        if (quiet != 2) {
            print_error_line(sfv_path, read_error);
        }
        status = 1;
    }
    if (quiet == 0) {
        print_summary(status);
    }
    return status;
}
