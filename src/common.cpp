/*
 * Writes error lines to standard error, both forms through one fprintf.
 */
#include "common.h"

#include <cstdio>
#include <cstring>

#include "terminal.h"

void print_error_text(std::string_view subject, const char* text)
{
    // A temporary from shown_name lasts until fprintf returns.
    std::fprintf(stderr, "tallix: %s: %s\n", shown_name(stderr, subject).c_str(), text);
}

void print_error_line(std::string_view subject, error_number error)
{
    print_error_text(subject, std::strerror(error));
}
