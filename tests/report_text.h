// The texts of tallix's reports, for comparing whole outputs.
#pragma once

#include <cstring>
#include <string>

// Builds the exact text that tests compare with captured output. The constants are strings made at
// start-up, and CREDITS has to stay defined ahead of USAGE_TEXT, which copies it while being
// initialised. The functions build the lines that vary with a path, a name or an errno value.
inline const std::string CREDITS = "tallix v written by the tallix developers\n"
                                   "           https://github.com/tallix/tallix\n"
                                   "\n";
// What every bad command line ends with.
inline const std::string USAGE_TEXT = CREDITS + "usage: tallix [-iq] [-C directory] [-f file.sfv] [file ...]\n"
                                                "supported options:\n"
                                                "\n"
                                                " -C\tchange to directory for processing\n"
                                                " -f\t.sfv file to verify\n"
                                                " -i\tignore case on filenames\n"
                                                " -q\tquiet, only prints error messages\n"
                                                " -v\tverbose, by default this option is on\n";
inline const std::string SUMMARY_OK = std::string(80, '-') + "\nEverything OK\a\n";
inline const std::string SUMMARY_ERRORS = std::string(80, '-') + "\nErrors Occured\a\n";

// The credit lines and the 80-column verifying line.
inline std::string banner(const std::string& path)
{
    std::string shown = path.substr(0, 61);
    // Fifteen characters before the path and two after it leave 63 for path and dashes: a path of
    // 10 gets 53 dashes, one of 61 or more is cut to 61 and gets 2.
    std::size_t dashes = path.size() > 60 ? 2 : 63 - path.size();
    return CREDITS + "--( Verifying: " + shown + " )" + std::string(dashes, '-') + "\n";
}

// The start of an entry's line at quiet level 0.
inline std::string padded(const std::string& name)
{
    // The size is unsigned, so without the test a name of 50 would wrap the subtraction to a huge
    // count.
    return name + std::string(name.size() < 49 ? 49 - name.size() : 0, ' ') + " ";
}

inline std::string error_line(const std::string& subject, int error_number)
{
    return "tallix: " + subject + ": " + std::strerror(error_number) + "\n";
}

// Ends a line that padded() began, hence no program name or subject.
inline std::string text_of(int error_number)
{
    return std::string(std::strerror(error_number)) + "\n";
}
