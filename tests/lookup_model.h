// What a case-insensitive lookup must answer, and names to ask it about.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "folded_names.h"
#include "name_index.h"

// What a scan of names in their order makes of a listed name: replaced at
// every match, so that the last match wins.
inline std::string scanned(const std::vector<std::string>& names, std::string listed)
{
    for (const std::string& name : names) {
        if (names_match_nocase(listed, name)) {
            listed = name;
        }
    }
    return listed;
}

// What a search must say of whether listed itself is among names: yes when
// it is one of the last SPELLINGS_READ names that match it, no when it is
// none of them and no more match, and otherwise unknown.
inline spelling_added spelling_among(const std::vector<std::string>& names, const std::string& listed)
{
    int matched = 0;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (!names_match_nocase(listed, *name)) {
            continue;
        }
        if (matched == SPELLINGS_READ) {
            return spelling_added::unknown;
        }
        ++matched;
        if (*name == listed) {
            return spelling_added::yes;
        }
    }
    return spelling_added::no;
}

// Every name of one to three bytes from alphabet.
inline std::vector<std::string> names_of_up_to_three(std::string_view alphabet)
{
    std::vector<std::string> names;
    for (char a : alphabet) {
        names.emplace_back(1, a);
        for (char b : alphabet) {
            names.push_back(std::string{a, b});
            for (char c : alphabet) {
                names.push_back(std::string{a, b, c});
            }
        }
    }
    return names;
}
