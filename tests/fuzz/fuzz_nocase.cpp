// Checks names_match_nocase on names made from the input: that it is an
// equivalence (reflexive, symmetric, transitive) and that it agrees with
// the rule stated per byte as a canonical form, where upper-case ASCII
// letters stand for their lower case and "_" for a space.
//
// Random names would almost never match, so the input is read as a name
// and two lists of edits: the second name is the first with the first
// list applied, the third is the second with the other, and any bytes left
// over lengthen the third.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "folded_names.h"

namespace {

unsigned char canonical(unsigned char byte)
{
    if (byte >= 'A' && byte <= 'Z') {
        return static_cast<unsigned char>(byte - 'A' + 'a');
    }
    return byte == '_' ? ' ' : byte;
}

bool same_canonical_form(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (canonical(static_cast<unsigned char>(a[i])) != canonical(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Each edit byte keeps its name's byte, flips its case bit, turns it into
// a space or an underscore, or replaces it by the edit byte itself.
std::string edited(std::string_view name, std::string_view edits)
{
    std::string result(name);
    for (std::size_t i = 0; i < result.size(); ++i) {
        auto edit = static_cast<unsigned char>(edits[i]);
        switch (edit % 4) {
        case 0:
            break;
        case 1:
            result[i] = static_cast<char>(result[i] ^ 0x20);
            break;
        case 2:
            result[i] = (edit & 4) != 0 ? ' ' : '_';
            break;
        default:
            result[i] = static_cast<char>(edit);
            break;
        }
    }
    return result;
}

[[noreturn]] void fail(const char* rule, std::string_view a, std::string_view b)
{
    std::fprintf(stderr, "names_match_nocase breaks the rule: %s\n  a = \"", rule);
    std::fwrite(a.data(), 1, a.size(), stderr);
    std::fputs("\"\n  b = \"", stderr);
    std::fwrite(b.data(), 1, b.size(), stderr);
    std::fputs("\"\n", stderr);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t length = size / 3;
    std::string a(input.substr(0, length));
    std::string b = edited(a, input.substr(length, length));
    std::string c = edited(b, input.substr(2 * length, length)) + std::string(input.substr(3 * length));
    const std::string* names[3] = {&a, &b, &c};

    for (const std::string* x : names) {
        if (!names_match_nocase(*x, *x)) {
            fail("every name matches itself", *x, *x);
        }
    }
    bool match[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            match[i][j] = names_match_nocase(*names[i], *names[j]);
            if (match[i][j] != same_canonical_form(*names[i], *names[j])) {
                fail("names match when they agree byte by byte in canonical form", *names[i], *names[j]);
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (match[i][j] != match[j][i]) {
                fail("a matches b just when b matches a", *names[i], *names[j]);
            }
            for (int k = 0; k < 3; ++k) {
                if (match[i][j] && match[j][k] && !match[i][k]) {
                    fail("a name matching a match of another matches it too", *names[i], *names[k]);
                }
            }
        }
    }
    return 0;
}
