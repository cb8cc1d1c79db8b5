// The entry point: reads the command line, then runs exactly one mode and
// exits with its status.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "common.h"
#include "create.h"
#include "out_of_memory.h"
#include "output.h"
#include "report.h"
#include "terminal.h"
#include "verify.h"

namespace {

struct run_options {
    std::string work_dir; // empty: stay in the current directory
    std::string sfv_path;
    bool verify_requested = false;
    bool ignore_case = false;
};

[[noreturn]] void print_usage()
{
    print_credit_lines();
    std::fputs("usage: tallix [-iq] [-C directory] [-f file.sfv] [file ...]\n"
               "supported options:\n"
               "\n"
               " -C\tchange to directory for processing\n"
               " -f\t.sfv file to verify\n"
               " -i\tignore case on filenames\n"
               " -q\tquiet, only prints error messages\n"
               " -v\tverbose, by default this option is on\n",
               stderr);
    std::exit(1);
}

// The invocation name is printed as it came, directory part and all; it
// and the letter are user input, shown as any name is.
void print_option_diagnostic(const char* invocation_name, const char* text, char letter)
{
    std::fprintf(stderr, "%s%s%s\n", shown_name(stderr, invocation_name).c_str(), text,
                 shown_name(stderr, std::string_view(&letter, 1)).c_str());
}

// Reads every option with the platform's getopt; returns the index of the
// first operand. "+" keeps getopt from reordering the arguments, so that
// options after the first operand are operands; ":" and opterr = 0 leave
// both diagnostics to the program, in its own words. A bad option ends the
// process with the usage text before later arguments are looked at.
int read_options(int argc, char* argv[], run_options& options)
{
    opterr = 0;
    for (;;) {
        int letter = ::getopt(argc, argv, "+:iC:f:qv");
        switch (letter) {
        case -1:
            return optind;
        case 'C':
            options.work_dir = optarg;
            break;
        case 'f':
            options.sfv_path = optarg;
            options.verify_requested = true;
            break;
        case 'i':
            options.ignore_case = true;
            break;
        case 'q':
            ++quiet;
            break;
        case 'v':
            quiet = 0;
            break;
        case '?':
            print_option_diagnostic(argv[0], ": illegal option -- ", static_cast<char>(optopt));
            print_usage();
        case ':':
            print_option_diagnostic(argv[0], ": option requires an argument -- ", static_cast<char>(optopt));
            print_usage();
        default:
            print_usage();
        }
    }
}

// Reads the command line and runs the mode that it asks for; every path
// ends the process.
[[noreturn]] void run(int argc, char* argv[])
{
    run_options options;
    int first_operand = read_options(argc, argv, options);

    if (options.verify_requested) {
        int verdict =
            verify_listing(options.sfv_path, options.work_dir, options.ignore_case, policy_for_quiet_level(quiet));
        // A summary that cannot be written is reported, but the status
        // stays the verdict on the files.
        if (error_number error = close_output(); error != 0) {
            print_write_error(error);
        }
        std::exit(verdict);
    }
    if (first_operand < argc) {
        std::span<const char* const> names(argv + first_operand, static_cast<std::size_t>(argc - first_operand));
        int result = create_listing(names);
        // A listing that did not reach its destination whole is a failure.
        if (error_number error = close_output(); error != 0) {
            print_write_error(error);
            result = 1;
        }
        std::exit(result);
    }
    print_usage();
}

} // namespace

int main(int argc, char* argv[])
{
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IONBF, 0);

    // Memory runs out only under a tight limit and on a hostile input, such
    // as a listing line close to its 1 MiB cap or a directory of millions of
    // entries for -i. Wherever it happens, the run ends as a failure that
    // says why, never as a crash and never as a success.
    end_run_when_memory_runs_out();
    run(argc, argv);
}
