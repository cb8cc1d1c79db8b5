#include "nocase.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common.h"

namespace {

bool is_ascii_letter(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool is_space_or_underscore(unsigned char byte)
{
    return byte == ' ' || byte == '_';
}

bool bytes_match_nocase(unsigned char a, unsigned char b)
{
    if (a == b) {
        return true;
    }
    // Upper- and lower-case ASCII letters differ only in bit 5.
    if (is_ascii_letter(a) && is_ascii_letter(b)) {
        return (a | 0x20) == (b | 0x20);
    }
    return is_space_or_underscore(a) && is_space_or_underscore(b);
}

struct directory_closer {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

bool names_match_nocase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return bytes_match_nocase(static_cast<unsigned char>(x), static_cast<unsigned char>(y));
           });
}

int resolve_name_nocase(std::string& name, const std::string& dir_text)
{
    std::unique_ptr<DIR, directory_closer> directory(::opendir("."));
    if (!directory) {
        if (quiet != 2) {
            print_error_line(dir_text.c_str(), errno);
        }
        return 0;
    }
    // The rule is an equivalence, so a replaced name matches exactly the
    // entries that the listed one did, and the last of them wins.
    while (const dirent* entry = ::readdir(directory.get())) {
        if (names_match_nocase(name, entry->d_name)) {
            name = entry->d_name;
        }
    }
    return 1;
}
