// What the architectures' readings of this processor share: the preset's
// kernel, /proc/cpuinfo, and the expected kernel drawn from them.
#include "runs_here.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

std::optional<std::string> kernel_named_by_preset()
{
    const char* named = std::getenv("TALLIX_EXPECT_KERNEL");
    return named != nullptr ? std::optional<std::string>(named) : std::nullopt;
}

std::optional<bool> runs_if_portable(const std::string& kernel)
{
    // Any other name gives std::nullopt rather than false: not being portable does not show that
    // the processor lacks it.
    return kernel == "slice16" ? std::optional<bool>(true) : std::nullopt;
}

std::optional<std::string> kernel_expected_here(std::span<const crc32_kernel_info> built)
{
    // The preset's name is returned as it stands, without a look at built or runs_here.
    if (std::optional<std::string> named = kernel_named_by_preset()) {
        return named;
    }
    for (const std::string& kernel : kernels_by_preference_here()) {
        // Asked before runs_here, so that an unknown answer for a kernel left out of the build
        // cannot end the search.
        bool is_built =
            std::any_of(built.begin(), built.end(), [&](const crc32_kernel_info& row) { return row.name == kernel; });
        if (!is_built) {
            continue;
        }
        std::optional<bool> runs = runs_here(kernel);
        // Going on past an unknown answer could name a later kernel although this one runs.
        if (!runs) {
            return std::nullopt;
        }
        if (*runs) {
            return kernel;
        }
    }
    // Reached when every built kernel in the list answered false, or the list is empty.
    return "slice16";
}

std::optional<bool> cpuinfo_lists(std::string_view field, std::initializer_list<std::string_view> flags,
                                  std::string_view separators)
{
    // If the file cannot be opened, the loop never runs and the result is std::nullopt.
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        // The name is padded with tabs up to the colon.
        std::string_view name = std::string_view(line).substr(0, colon);
        // For "flags\t\t" the last other character is at 4, so 5 are kept; a blank name gives
        // npos, and npos + 1 wraps to 0.
        name = name.substr(0, name.find_last_not_of(" \t") + 1);
        if (name != field) {
            continue;
        }
        std::vector<std::string_view> words;
        std::string_view rest = std::string_view(line).substr(colon + 1);
        while (!rest.empty()) {
            // Without a further separator, npos is cut to the size and the last word takes the
            // rest; " fpu vme" gives "", "fpu" and "vme".
            std::size_t end = std::min(rest.find_first_of(separators), rest.size());
            words.push_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 1, rest.size()));
        }
        // Whole words are compared, so "avx2" does not pass for "avx"; the first line of that name
        // decides.
        return std::all_of(flags.begin(), flags.end(), [&](std::string_view flag) {
            return std::find(words.begin(), words.end(), flag) != words.end();
        });
    }
    return std::nullopt;
}
