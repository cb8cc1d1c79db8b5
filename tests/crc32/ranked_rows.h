// An architecture's rows as the tests rank them for a probe's features: as
// if this build held every kernel, which it can only on its own
// architecture. A stand-in, never called, takes the place of each function
// that the build lacks, so that every row takes part.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "dispatch.h"

inline std::uint32_t stand_in_kernel(std::uint32_t reg, const unsigned char* /*data*/, std::size_t /*size*/)
{
    return reg;
}

// The names of the kernels that the rows mark supported for features,
// fastest first.
inline std::vector<std::string> kernels_run(std::span<const crc32_kernel_row> rows, crc32_features features)
{
    std::vector<crc32_kernel_row> every_built(rows.begin(), rows.end());
    for (crc32_kernel_row& row : every_built) {
        row.function = row.function != nullptr ? row.function : stand_in_kernel;
    }
    std::vector<std::string> names;
    for (const crc32_kernel_info& kernel : crc32_ranked(every_built, features)) {
        if (kernel.supported) {
            names.emplace_back(kernel.name);
        }
    }
    return names;
}

// The kernel that the dispatcher takes from those rows: the first
// supported, or the portable one after them.
inline std::string kernel_chosen(std::span<const crc32_kernel_row> rows, crc32_features features)
{
    const std::vector<std::string> run = kernels_run(rows, features);
    return run.empty() ? "slice16" : run.front();
}
