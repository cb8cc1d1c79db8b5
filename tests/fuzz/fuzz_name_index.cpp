// Checks the -i index against a plain scan: a set of names and a run of
// lookups are made from the input, and every lookup must give what a scan
// of the names in their order gives, the last of several matching
// spellings included, and leave a name that matches none as it was; and
// each must tell whether the listed spelling was itself added as a scan
// tells it.
//
// The input is read as pieces separated by NUL bytes. A piece's first byte
// says what it is: a name added (its other bytes, up to 255 of them), a
// listed name (its other bytes), or a spelling of a name added before: the
// name numbered by its second byte, with each letter's case turned, and
// each space or underscore swapped, where the bits of the bytes after that
// say so. Random names would almost never match; those spellings always
// match their name, and often others added with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../lookup_model.h"
#include "name_index.h"

namespace {

std::string respelled(std::string name, std::string_view bits)
{
    for (std::size_t at = 0; at < name.size() && !bits.empty(); ++at) {
        bool turn = (static_cast<unsigned char>(bits[at / 8 % bits.size()]) >> at % 8 & 1) != 0;
        char& byte = name[at];
        if (!turn) {
            continue;
        }
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
            byte = static_cast<char>(byte ^ ('a' ^ 'A'));
        } else if (byte == ' ' || byte == '_') {
            byte = byte == ' ' ? '_' : ' ';
        }
    }
    return name;
}

[[noreturn]] void fail(const char* what, const std::string& listed, const std::string& found,
                       const std::string& expected)
{
    std::fprintf(stderr, "%s: listed \"%s\", the index gives \"%s\", a scan \"%s\"\n", what, listed.c_str(),
                 found.c_str(), expected.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    std::vector<std::string> lookups;
    while (!input.empty()) {
        std::string_view piece = input.substr(0, input.find('\0'));
        input.remove_prefix(std::min(input.size(), piece.size() + 1));
        if (piece.empty()) {
            continue;
        }
        std::string_view bytes = piece.substr(1);
        switch (static_cast<unsigned char>(piece[0]) % 3) {
        case 0:
            if (bytes.size() <= 255) {
                names.emplace_back(bytes);
            }
            break;
        case 1:
            lookups.emplace_back(bytes);
            break;
        default:
            if (!names.empty() && !bytes.empty()) {
                lookups.push_back(
                    respelled(names[static_cast<unsigned char>(bytes[0]) % names.size()], bytes.substr(1)));
            }
            break;
        }
    }
    name_index index;
    for (const std::string& name : names) {
        if (add_name(index, name) != 0) {
            std::abort();
        }
    }
    if (sort_names(index) != 0) {
        std::abort();
    }
    for (const std::string& listed : lookups) {
        search_end end = search_name(index, listed);
        std::string found = end.matched ? std::string(spelling_at(index, end.offset)) : listed;
        std::string expected = scanned(names, listed);
        if (found != expected) {
            fail("the index and a scan disagree", listed, found, expected);
        }
        if (end.added != spelling_among(names, listed)) {
            fail("the index and a scan disagree on whether the spelling was added", listed, found, expected);
        }
    }
    return 0;
}
