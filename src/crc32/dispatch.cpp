/*
 * Merges the native and portable rows into one ranked table, built once on first use, and
 * remembers the first entry this processor supports.
 */
#include "dispatch.h"

#include <algorithm>

namespace {

bool has_all(crc32_features features, crc32_features wanted)
{
    return (features & wanted) == wanted;
}

// The first supported entry of kernels, which end in one that runs anywhere.
const crc32_kernel_info& first_supported(std::span<const crc32_kernel_info> kernels)
{
    return *std::find_if(kernels.begin(), kernels.end(),
                         [](const crc32_kernel_info& kernel) { return kernel.supported; });
}

} // namespace

std::vector<crc32_kernel_info> crc32_ranked(std::span<const crc32_kernel_row> rows, crc32_features features)
{
    std::vector<crc32_kernel_info> ranked;
    // Two passes keep the row order within each group: without SHA3, pmull fails the first pass
    // and lands behind arm_crc32.
    for (bool in_place : {true, false}) {
        for (const crc32_kernel_row& row : rows) {
            if (row.function != nullptr && has_all(features, row.faster_only_with) == in_place) {
                ranked.push_back({row.name, row.function, has_all(features, row.needs)});
            }
        }
    }
    return ranked;
}

std::span<const crc32_kernel_info> crc32_kernels()
{
    static const std::vector<crc32_kernel_info> kernels = [] {
        std::vector<crc32_kernel_info> table = crc32_ranked(crc32_native_rows(), crc32_native_features());
        // Ranked with no features, so a portable row is marked supported only if its needs are 0.
        const std::vector<crc32_kernel_info> portable = crc32_ranked(crc32_portable_rows(), 0);
        table.insert(table.end(), portable.begin(), portable.end());
        return table;
    }();
    return kernels;
}

const crc32_kernel_info& crc32_chosen_kernel()
{
    // The reference stays valid because the static vector is never changed once built.
    static const crc32_kernel_info& chosen = first_supported(crc32_kernels());
    return chosen;
}
