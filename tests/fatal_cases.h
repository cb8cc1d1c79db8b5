// The conditions that end a verification at once, as one table for the
// tests that call verification in their own process and those that run
// the program.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "report_text.h"
#include "scratch_dir.h"

struct fatal_case {
    std::string listing;
    std::string work_dir; // empty: the directory the run starts in
    std::string level0;   // after the banner
    std::string level1;   // also what levels 3 and more write
    std::string level2;
};

// Writes the files that the cases need into dir, and gives the cases.
inline std::vector<fatal_case> fatal_cases(const scratch_dir& dir)
{
    dir.write("good", "123456789");
    dir.write("good.sfv", "good CBF43926\n");
    dir.write("broken.sfv", "good CBF43926\ngood CBF43926\ngood\tCBF43926\ngood CBF43926\n");
    dir.make_dir("listing-dir");
    std::string twice_ok = padded("good") + "OK\n" + padded("good") + "OK\n";
    std::string format = "tallix: broken.sfv: incorrect sfv file format\n";
    return {
        {"none.sfv", "", error_line("none.sfv", ENOENT), error_line("none.sfv", ENOENT), ""},
        {"none.sfv", "nowhere", error_line("none.sfv", ENOENT), error_line("none.sfv", ENOENT), ""},
        {"good.sfv", "nowhere", error_line("nowhere", ENOENT), error_line("nowhere", ENOENT), ""},
        {"listing-dir", "", error_line("listing-dir", EISDIR), error_line("listing-dir", EISDIR), ""},
        {"broken.sfv", "", twice_ok + format, format, format},
    };
}
