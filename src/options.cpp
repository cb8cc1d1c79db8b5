/*
 * Walks argv one option letter per call, keeping its place in the caller's option_reader, so the
 * same reader must be passed each time. A letter_pos of 0 makes the call examine a new argument;
 * any other value resumes inside a group.
 */
#include "options.h"

#include <cstring>

namespace {

void move_to_next_argument(option_reader& reader)
{
    ++reader.next_index;
    reader.letter_pos = 0;
}

bool takes_value(std::string_view letters, std::size_t at)
{
    return at + 1 < letters.size() && letters[at + 1] == ':';
}

} // namespace

int next_option(option_reader& reader, int argc, const char* const argv[], std::string_view letters)
{
    if (reader.letter_pos == 0) {
        if (reader.next_index >= argc || argv[reader.next_index] == nullptr) {
            return OPTIONS_END;
        }
        const char* argument = argv[reader.next_index];
        if (argument[0] != '-' || argument[1] == '\0') {
            return OPTIONS_END;
        }
        if (std::strcmp(argument, "--") == 0) {
            move_to_next_argument(reader);
            return OPTIONS_END;
        }
        reader.letter_pos = 1;
    }

    const char* argument = argv[reader.next_index];
    char letter = argument[reader.letter_pos++];
    bool ends_argument = argument[reader.letter_pos] == '\0';
    // A ":" is ruled out first, since find would match the value marker in letters.
    std::size_t at = letter == ':' ? std::string_view::npos : letters.find(letter);

    if (at == std::string_view::npos) {
        reader.offending = letter;
        // Leaving a finished argument here keeps the next call from reading its terminating NUL as
        // a letter.
        if (ends_argument) {
            move_to_next_argument(reader);
        }
        return OPTION_ILLEGAL;
    }
    if (!takes_value(letters, at)) {
        if (ends_argument) {
            move_to_next_argument(reader);
        }
        return letter;
    }

    // Taken before the move resets letter_pos: for "-Cdir" it is 2, so rest is "dir".
    const char* rest = argument + reader.letter_pos;
    move_to_next_argument(reader);
    if (!ends_argument) {
        reader.value = rest;
    } else if (reader.next_index < argc && argv[reader.next_index] != nullptr) {
        reader.value = argv[reader.next_index++];
    } else {
        reader.offending = letter;
        return OPTION_MISSING_VALUE;
    }
    return letter;
}
