// Reproducible random data for the checksum tests.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

inline std::vector<unsigned char> random_bytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<unsigned char> data(size);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(generator());
    }
    return data;
}
