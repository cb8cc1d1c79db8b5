#include "report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "output.h"
#include "terminal.h"

namespace {

constexpr std::size_t RULE_WIDTH = 80;
// "--( Verifying: " and " )" leave this much of the rule for the path.
constexpr std::size_t SHOWN_PATH_LENGTH = 61;
// A listed name is padded to this many columns, then a space follows.
constexpr std::size_t NAME_COLUMNS = 49;

// The start of a file's line is built here and written at once, so that
// standard error, which is unbuffered, gets it in one write; kept from one
// file to the next so that its memory serves them all.
std::string entry_start;
// The terminal-safe form of a listed name, where standard error is a
// terminal; kept for the same reason.
std::string shown_name_storage;

// Standard error is unbuffered, so each text goes out in one write of its
// own, in order with everything else written there. A failed write has
// nowhere to be reported. Unlocked, since tallix has one thread.
void write_error_stream(std::string_view text)
{
    ::fwrite_unlocked(text.data(), 1, text.size(), stderr);
}

// The credit lines and the 80-column verifying line, on standard error.
void print_verify_banner(std::string_view sfv_path)
{
    print_credit_lines();
    // The verifying line is always 80 columns: a long path is cut, a short
    // one padded with "-" (at least two of them). The path is cut before it
    // is shown, since a cut through a character can leave bytes that a
    // terminal takes for a control.
    std::string_view cut = sfv_path.substr(0, SHOWN_PATH_LENGTH);
    std::string line = "--( Verifying: " + shown_name(stderr, cut) + " )";
    line.append(RULE_WIDTH - line.size(), '-');
    line += '\n';
    write_error_stream(line);
}

} // namespace

report_policy policy_for_quiet_level(int quiet_level)
{
    report_policy policy;
    policy.banner = quiet_level == 0;
    policy.entries = quiet_level == 0   ? entry_reports::lines
                     : quiet_level == 1 ? entry_reports::failures
                                        : entry_reports::none;
    policy.run_errors = quiet_level != 2;
    policy.summary = quiet_level == 0;
    return policy;
}

void report_banner(const report_policy& policy, std::string_view sfv_path)
{
    if (policy.banner) {
        print_verify_banner(sfv_path);
    }
}

void report_entry_start(const report_policy& policy, std::string_view listed_name)
{
    if (policy.entries != entry_reports::lines) {
        return;
    }
    // As "%-49s " pads: a longer name is written whole.
    std::string_view shown = name_as_shown(stderr, listed_name, shown_name_storage);
    entry_start.assign(std::max(shown.size(), NAME_COLUMNS) + 1, ' ');
    std::copy(shown.begin(), shown.end(), entry_start.begin());
    write_error_stream(entry_start);
}

void report_entry(const report_policy& policy, std::string_view name, const entry_result& result)
{
    switch (policy.entries) {
    case entry_reports::lines:
        switch (result.outcome) {
        case entry_outcome::matched:
            write_error_stream("OK\n");
            break;
        case entry_outcome::different:
            write_error_stream("different CRC\n");
            break;
        case entry_outcome::unreadable:
            std::fprintf(stderr, "%s\n", std::strerror(result.error));
            break;
        }
        break;
    case entry_reports::failures:
        switch (result.outcome) {
        case entry_outcome::matched:
            break;
        case entry_outcome::different:
            print_error_text(name, "Has a different CRC");
            break;
        case entry_outcome::unreadable:
            print_error_line(name, result.error);
            break;
        }
        break;
    case entry_reports::none:
        break;
    }
}

void report_run_error(const report_policy& policy, std::string_view subject, error_number error)
{
    if (policy.run_errors) {
        print_error_line(subject, error);
    }
}

void report_malformed_listing(std::string_view sfv_path)
{
    print_error_text(sfv_path, "incorrect sfv file format");
}

void report_summary(const report_policy& policy, bool every_file_matched)
{
    if (!policy.summary) {
        return;
    }
    write_output(std::string(RULE_WIDTH, '-') + "\n");
    write_output(every_file_matched ? "Everything OK\a\n" : "Errors Occured\a\n");
}
