#include "terminal.h"

#include <unistd.h>

#include <array>

namespace {

// The well-formed UTF-8 sequences of two to four bytes: the lead bytes of
// each row, the length, and the range of the second byte; the third and
// fourth, where there are any, are 80 to BF. The narrower second-byte
// ranges rule out overlong forms (after E0 and F0), the surrogates (after
// ED) and code points past U+10FFFF (after F4); C0, C1 and F5 to FF never
// begin a sequence.
struct utf8_row {
    unsigned char first_low;
    unsigned char first_high;
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
};
constexpr std::array<utf8_row, 8> UTF8_SEQUENCES = {{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

unsigned char byte_at(std::string_view text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed multi-byte sequence at the start of text,
// or 0 when none starts there.
std::size_t utf8_sequence_length(std::string_view text)
{
    for (const utf8_row& row : UTF8_SEQUENCES) {
        unsigned char first = byte_at(text, 0);
        if (first < row.first_low || first > row.first_high) {
            continue;
        }
        if (text.size() < row.length || byte_at(text, 1) < row.second_low || byte_at(text, 1) > row.second_high) {
            return 0;
        }
        for (std::size_t at = 2; at < row.length; ++at) {
            if ((byte_at(text, at) & 0xC0) != 0x80) {
                return 0;
            }
        }
        return row.length;
    }
    return 0;
}

bool is_c0_control_or_delete(unsigned char byte)
{
    return (byte >= 0x01 && byte <= 0x1F) || byte == 0x7F;
}

bool is_c1_range(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F;
}

// Whether a descriptor is a terminal does not change while tallix runs, so
// each stream is asked once. Why isatty says no (ENOTTY, or EBADF for a
// closed stream) makes no difference: the stream is not a terminal.
bool is_terminal(const std::FILE* stream)
{
    static const bool output_is_terminal = ::isatty(STDOUT_FILENO) == 1;
    static const bool error_is_terminal = ::isatty(STDERR_FILENO) == 1;
    return stream == stdout ? output_is_terminal : stream == stderr && error_is_terminal;
}

// Replaces, in place, every byte of text that a terminal acts on. Each
// byte is looked at before any byte after it is replaced, so the bytes
// read are the original ones.
void replace_terminal_controls(std::string_view text, char* shown)
{
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char byte = byte_at(text, at);
        if (byte < 0x80) {
            if (is_c0_control_or_delete(byte)) {
                shown[at] = '?';
            }
            ++at;
            continue;
        }
        std::size_t length = utf8_sequence_length(text.substr(at));
        if (length == 0) {
            if (is_c1_range(byte)) {
                shown[at] = '?';
            }
            ++at;
            continue;
        }
        if (byte == 0xC2 && is_c1_range(byte_at(text, at + 1))) {
            shown[at] = '?';
            shown[at + 1] = '?';
        }
        at += length;
    }
}

} // namespace

std::string terminal_safe(std::string_view name)
{
    std::string shown(name);
    replace_terminal_controls(name, shown.data());
    return shown;
}

std::string shown_name(std::FILE* stream, std::string_view name)
{
    return is_terminal(stream) ? terminal_safe(name) : std::string(name);
}

std::string_view name_as_shown(std::FILE* stream, std::string_view name, std::string& storage)
{
    if (!is_terminal(stream)) {
        return name;
    }
    storage.assign(name);
    replace_terminal_controls(name, storage.data());
    return storage;
}
