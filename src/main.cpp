// The entry point: reads the command line, then runs exactly one mode and
// exits with its status.
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdint>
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

// How far the stack reaches below main at most: a file is read in a 16 KiB
// block on the stack, and glibc's printf to an unbuffered stream (standard
// error) sets an 8 KiB buffer aside there. The deepest runs measured (by
// painting the stack below main) reached 17.5 KiB below main when optimised
// and 25.7 KiB unoptimised.
constexpr std::size_t STACK_DEPTH = std::size_t{64} * 1024;

// Whether the page that holds address is mapped: mincore fails for one that
// no mapping holds.
[[nodiscard]] bool page_mapped(std::uintptr_t address, std::size_t page)
{
    unsigned char resident = 0;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): an address on the stack below every object there
    return ::mincore(reinterpret_cast<void*>(address / page * page), 1, &resident) == 0;
}

// Whether the kernel may grow the stack by growth bytes: it counts that
// growth as it counts a private writable mapping, against the cap on the
// address space and the system's commit limit.
[[nodiscard]] bool memory_for_stack(std::size_t growth)
{
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes -1 for its descriptor
    void* trial = ::mmap(nullptr, growth, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (trial == MAP_FAILED) {
        return false;
    }
    ::munmap(trial, growth);
    return true;
}

// Whether the cap on the stack's own size lets it reach down to lowest: the
// whole stack counts, from its top, where the kernel put the program's name.
[[nodiscard]] bool stack_cap_allows(std::uintptr_t lowest, std::size_t page)
{
    rlimit stack_cap{};
    std::uintptr_t top = ::getauxval(AT_EXECFN);
    if (top == 0 || ::getrlimit(RLIMIT_STACK, &stack_cap) != 0 || stack_cap.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    // The pages of the top and of lowest count whole.
    return top - lowest + 2 * page <= stack_cap.rlim_cur;
}

// Writes to every page of a frame STACK_DEPTH deep, the highest first, so
// that the kernel grows the stack down to its end.
[[gnu::noinline]] void touch_stack(std::size_t page)
{
    std::array<volatile unsigned char, STACK_DEPTH> frame;
    for (std::size_t end = frame.size(); end > page; end -= page) {
        frame[end - 1] = 0;
    }
    // cppcheck-suppress unreadVariable ; the write is for the page that it reaches
    frame[0] = 0;
}

// Grows the stack now to the depth that the run can reach, while the heap is
// small, or ends the run as one without memory where the cap on the address
// space leaves no room for it. A stack that must grow once the heap has
// taken the last of that cap cannot, and the process dies by SIGSEGV where
// it was, in the middle of a printf, with no line. Where the operands and
// the environment are small, the kernel has mapped more than that depth
// below them already, and only a mincore call is spent. A cap on the stack's
// own size too small for that depth is left to do what it promises, a
// SIGSEGV should the run ever go that deep.
void reserve_stack()
{
    auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    int here = 0;
    auto here_address = reinterpret_cast<std::uintptr_t>(&here);
    // touch_stack's frame lies below here, with the few words of two calls
    // between them: a page covers those.
    std::uintptr_t lowest = here_address - STACK_DEPTH - page;
    if (page_mapped(lowest, page) || !stack_cap_allows(lowest, page)) {
        return;
    }
    // The stack's mapping starts at here's page or below it.
    if (!memory_for_stack(here_address - lowest + page)) {
        end_run_out_of_memory();
    }
    touch_stack(page);
}

} // namespace

int main(int argc, char* argv[])
{
    reserve_stack();
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stderr, nullptr, _IONBF, 0);

    // Memory runs out only under a tight limit and on a hostile input, such
    // as a listing line close to its 1 MiB cap or a directory of millions of
    // entries for -i. Wherever it happens, the run ends as a failure that
    // says why, never as a crash and never as a success.
    end_run_when_memory_runs_out();
    run(argc, argv);
}
