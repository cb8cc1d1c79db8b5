#include "options.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the reader returned, one token per call: a letter with its value as
// "C=dir", "?x" for an illegal letter, ":C" for a missing value, and
// finally "@N" with the index of the first operand. argc defaults to the
// whole vector.
std::string read_all(std::vector<const char*> argv, int argc = -1)
{
    if (argc < 0) {
        argc = static_cast<int>(argv.size());
    }
    argv.push_back(nullptr);
    option_reader reader;
    std::string tokens;
    for (;;) {
        int result = next_option(reader, argc, argv.data(), "iC:f:qv");
        if (!tokens.empty()) {
            tokens += ' ';
        }
        if (result == OPTIONS_END) {
            return tokens + "@" + std::to_string(reader.next_index);
        }
        if (result == OPTION_ILLEGAL) {
            tokens += std::string("?") + reader.offending;
        } else if (result == OPTION_MISSING_VALUE) {
            tokens += std::string(":") + reader.offending;
        } else {
            tokens += static_cast<char>(result);
            if (result == 'C' || result == 'f') {
                tokens += std::string("=") + reader.value;
            }
        }
        if (result == OPTION_ILLEGAL || result == OPTION_MISSING_VALUE) {
            return tokens;
        }
    }
}

struct reader_case {
    std::vector<const char*> argv;
    const char* expected;
};

TEST(OptionReader, FollowsPosixConventionsWithoutReordering)
{
    const reader_case cases[] = {
        {{}, "@1"},
        {{"tallix"}, "@1"},
        {{"tallix", "a.bin"}, "@1"},
        {{"tallix", "-iq", "a.bin"}, "i q @2"},
        {{"tallix", "a.bin", "-q"}, "@1"},
        {{"tallix", "--", "-q"}, "@2"},
        {{"tallix", "-", "-q"}, "@1"},
        {{"tallix", "-Cdir", "-fx.sfv"}, "C=dir f=x.sfv @3"},
        {{"tallix", "-C", "dir", "-f", "x.sfv", "b"}, "C=dir f=x.sfv @5"},
        {{"tallix", "-f", "-q"}, "f=-q @3"},
        {{"tallix", "-C", "--", "-q"}, "C=-- q @4"},
        {{"tallix", "-Cf", "list.sfv"}, "C=f @2"},
        {{"tallix", "-iCf", "x"}, "i C=f @2"},
        {{"tallix", "-qf", ""}, "q f= @3"},
        {{"tallix", "-qv", "-vq"}, "q v v q @3"},
        {{"tallix", "-C"}, ":C"},
        {{"tallix", "-qf"}, "q :f"},
        {{"tallix", "-x", "-q"}, "?x"},
        {{"tallix", "-q:"}, "q ?:"},
        {{"tallix", "--help"}, "?-"},
        {{"tallix", "-q", "---"}, "q ?-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.argv), c.expected) << "argv of " << c.argv.size();
    }
}

// argc bounds what is read even where argv goes on.
TEST(OptionReader, ReadsNothingPastArgc)
{
    const std::pair<reader_case, int> cases[] = {
        {{{"tallix", "-C", "dir"}, ":C"}, 2},
        {{{"tallix", "-q", "-i"}, "q @2"}, 2},
        {{{"tallix", "-q"}, "@1"}, 0},
    };
    for (const auto& [c, argc] : cases) {
        EXPECT_EQ(read_all(c.argv, argc), c.expected) << "argc " << argc;
    }
}

// The same tokens from the platform's getopt, asked as the program asks it:
// "+" so that nothing is reordered, ":" so that a missing value is told
// apart, and opterr = 0 so that it prints nothing itself. optind = 0 makes
// glibc start afresh, environment included. For argc 0 getopt returns at
// once and leaves optind where it was: 0 after the reset, but 1, its first
// value, in a program that never resets it.
std::string getopt_all(std::vector<const char*> argv, int argc)
{
    argv.push_back(nullptr);
    std::vector<char*> writable;
    for (const char* argument : argv) {
        writable.push_back(const_cast<char*>(argument));
    }
    optind = 0;
    opterr = 0;
    std::string tokens;
    for (;;) {
        int result = ::getopt(argc, writable.data(), "+:iC:f:qv");
        if (!tokens.empty()) {
            tokens += ' ';
        }
        if (result == -1) {
            return tokens + "@" + std::to_string(std::max(optind, 1));
        }
        if (result == '?') {
            return tokens + "?" + static_cast<char>(optopt);
        }
        if (result == ':') {
            return tokens + ":" + static_cast<char>(optopt);
        }
        tokens += static_cast<char>(result);
        if (result == 'C' || result == 'f') {
            tokens += std::string("=") + optarg;
        }
    }
}

// Arguments made mostly of what the rules turn on: dashes, the option
// letters, ":" and the characters that glibc's getopt treats specially in an
// option string ("+", "-", ";", "W"), "?" which it returns for an error, a
// byte above 127, and empty arguments.
std::vector<std::string> random_arguments(std::mt19937& random)
{
    static const std::string alphabet = "--------iCfqvCf:+;W?x a\xe9";
    static const char* const whole[] = {"-", "--", "---", "", "-C", "-f", "-qv", "-Cf"};
    std::vector<std::string> arguments;
    std::size_t count = std::uniform_int_distribution<std::size_t>(0, 6)(random);
    for (std::size_t index = 0; index < count; ++index) {
        if (random() % 4 == 0) {
            arguments.emplace_back(whole[random() % std::size(whole)]);
            continue;
        }
        std::string argument = random() % 5 == 0 ? "" : "-";
        std::size_t length = std::uniform_int_distribution<std::size_t>(0, 4)(random);
        for (std::size_t at = 0; at < length; ++at) {
            argument += alphabet[random() % alphabet.size()];
        }
        arguments.push_back(argument);
    }
    return arguments;
}

// Sets an environment variable, or removes it, for the life of the object.
class environment_variable {
public:
    environment_variable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~environment_variable()
    {
        if (saved_) {
            ::setenv(name_, saved_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    environment_variable(const environment_variable&) = delete;
    environment_variable& operator=(const environment_variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> saved_;
};

// The reader and getopt agree on every vector, argc falling short of argv
// now and then, whether or not POSIXLY_CORRECT asks glibc for the strict
// POSIX behaviour.
TEST(OptionReader, AgreesWithGetoptOverRandomArgumentVectors)
{
    constexpr int VECTORS = 1000000;
    for (const char* posixly_correct : {static_cast<const char*>(nullptr), "1"}) {
        environment_variable setting("POSIXLY_CORRECT", posixly_correct);
        std::mt19937 random(20261221);
        int disagreements = 0;
        int vector = 0;
        for (; vector < VECTORS && disagreements < 10; ++vector) {
            std::vector<std::string> arguments = random_arguments(random);
            std::vector<const char*> argv;
            for (const std::string& argument : arguments) {
                argv.push_back(argument.c_str());
            }
            auto argc = static_cast<int>(argv.size());
            if (argc > 0 && random() % 8 == 0) {
                argc = static_cast<int>(random() % argv.size());
            }
            std::string ours = read_all(argv, argc);
            std::string theirs = getopt_all(argv, argc);
            if (ours != theirs) {
                ++disagreements;
                ADD_FAILURE() << "POSIXLY_CORRECT " << (posixly_correct ? "set" : "unset") << ", argc " << argc
                              << ", argv " << ::testing::PrintToString(arguments) << ": reader " << ours
                              << ", getopt " << theirs;
            }
        }
        std::printf("%d random argument vectors with POSIXLY_CORRECT %s: %d disagreements\n", vector,
                    posixly_correct ? "set" : "unset", disagreements);
    }
}

} // namespace
