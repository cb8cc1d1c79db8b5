// Runs the platform's getopt, asked for "+:iC:f:qv" with opterr = 0 as the
// program asks it, over argument vectors decoded from the input, and
// compares every result with the getopt rules for "iC:f:qv" stated again
// here, as a walk over the arguments: no reordering, ":" never an option,
// and none of the meanings glibc gives "+", "-", ";" or "W" in an option
// string.
//
// The low seven bits of the input's first byte choose argc, and its top bit
// whether POSIXLY_CORRECT asks glibc for the strict POSIX behaviour; the
// rest, split at NUL bytes, gives the arguments, each in an allocation of
// its own so that a read past its end is caught. argv holds every
// argument, and argc may stop short of them, so that a reader looking past
// argc gives itself away.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t MAX_ARGUMENTS = 64;

// Results as text, one per call, each followed by NUL, which no argument
// can hold: a letter with its value as "C=dir", "?x" for an illegal letter,
// ":C" for a missing value, and "@N" with the first operand's index.
void add_token(std::string& tokens, std::string_view token)
{
    tokens += token;
    tokens += '\0';
}

std::string letter_token(char letter, std::string_view value)
{
    return std::string(1, letter) + "=" + std::string(value);
}

std::string rules(const std::vector<std::string>& arguments)
{
    std::string tokens;
    std::size_t index = 1;
    while (index < arguments.size()) {
        const std::string& argument = arguments[index];
        if (argument == "--") {
            ++index;
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            break;
        }
        for (std::size_t at = 1; at < argument.size(); ++at) {
            char letter = argument[at];
            if (letter == 'i' || letter == 'q' || letter == 'v') {
                add_token(tokens, std::string(1, letter));
                continue;
            }
            if (letter != 'C' && letter != 'f') {
                add_token(tokens, std::string("?") + letter);
                return tokens;
            }
            // A value is the rest of this argument, else the whole next one.
            if (at + 1 < argument.size()) {
                add_token(tokens, letter_token(letter, std::string_view(argument).substr(at + 1)));
            } else if (index + 1 < arguments.size()) {
                ++index;
                add_token(tokens, letter_token(letter, arguments[index]));
            } else {
                add_token(tokens, std::string(":") + letter);
                return tokens;
            }
            break;
        }
        ++index;
    }
    add_token(tokens, "@" + std::to_string(index));
    return tokens;
}

// optind = 0 makes glibc start afresh. For argc 0 getopt returns at once and
// leaves optind at that 0, where a program that never resets it has 1.
std::string getopt_results(int argc, char* const argv[])
{
    std::string tokens;
    optind = 0;
    opterr = 0;
    for (;;) {
        int result = ::getopt(argc, argv, "+:iC:f:qv");
        if (result == -1) {
            add_token(tokens, "@" + std::to_string(std::max(optind, 1)));
            return tokens;
        }
        if (result == '?' || result == ':') {
            add_token(tokens, std::string(1, static_cast<char>(result)) + static_cast<char>(optopt));
            return tokens;
        }
        auto letter = static_cast<char>(result);
        add_token(tokens, letter == 'C' || letter == 'f' ? letter_token(letter, optarg) : std::string(1, letter));
    }
}

void print_tokens(const char* label, const std::string& tokens)
{
    std::fprintf(stderr, "  %s:", label);
    for (char c : tokens) {
        std::fputc(c == '\0' ? ' ' : c, stderr);
    }
    std::fputc('\n', stderr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> arguments;
    while (arguments.size() < MAX_ARGUMENTS) {
        std::size_t end = input.find('\0');
        arguments.emplace_back(input.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        input.remove_prefix(end + 1);
    }
    std::size_t argc = (data[0] & 0x7f) % (arguments.size() + 1);
    if ((data[0] & 0x80) != 0) {
        ::setenv("POSIXLY_CORRECT", "1", 1);
    } else {
        ::unsetenv("POSIXLY_CORRECT");
    }

    std::vector<std::unique_ptr<char[]>> storage;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        storage.push_back(std::make_unique<char[]>(argument.size() + 1));
        argument.copy(storage.back().get(), argument.size());
        argv.push_back(storage.back().get());
    }
    argv.push_back(nullptr);

    std::string expected =
        rules(std::vector<std::string>(arguments.begin(), arguments.begin() + static_cast<std::ptrdiff_t>(argc)));
    std::string actual = getopt_results(static_cast<int>(argc), argv.data());
    if (actual != expected) {
        std::fprintf(stderr, "getopt disagrees with the rules for argc %zu of %zu arguments\n", argc, arguments.size());
        print_tokens("expected", expected);
        print_tokens("actual", actual);
        std::abort();
    }
    return 0;
}
