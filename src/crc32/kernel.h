// What every CRC-32 kernel needs, whichever instruction set it is written
// for: the kernel's type, the row that describes a kernel to the
// dispatcher, the portable kernels that the others fall back on, and the
// constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "constants.h"

// A kernel advances the raw CRC register over size bytes; it neither presets
// nor complements it. Every kernel gives the byte loop's result.
using crc32_kernel = std::uint32_t (*)(std::uint32_t reg, const unsigned char* data, std::size_t size);

// What a processor and its system offer the kernels, as its architecture's
// probe reports them: a bit for each feature, which that architecture's
// cpu.h numbers.
using crc32_features = std::uint32_t;

// A kernel as its architecture lists it. Each architecture lists its rows
// once, fastest first: the order is the rank.
struct crc32_kernel_row {
    const char* name;
    crc32_kernel function; // null where this build lacks the kernel
    crc32_features needs;  // every feature that it takes: it runs only where all are there
    // Where one of these is missing the kernel, though it runs, is the slower
    // choice, and ranks after the rows that keep their place.
    crc32_features faster_only_with = 0;
};

// A row's function: the kernel where this build holds it, and null where it
// does not, without naming a kernel left out, so that nothing refers to it.
// The build defines TALLIX_BUILDS_<NAME> as 1 for each kernel that it
// compiles (src/crc32/CMakeLists.txt). The test pastes the definition's
// value onto TALLIX_BUILT_: TALLIX_BUILT_1 is a comma, which moves the
// function into the second argument of TALLIX_SECOND_ARGUMENT, where null
// stands otherwise. The macro in between takes any number of arguments, as
// cppcheck's preprocessor counts them after that comma.
#define TALLIX_IF_BUILT(NAME, function) TALLIX_IF_BUILT_EXPANDED(TALLIX_BUILDS_##NAME, function)
#define TALLIX_IF_BUILT_EXPANDED(defined_as, function) TALLIX_IF_BUILT_PASTED(defined_as, function)
#define TALLIX_IF_BUILT_PASTED(value, function) TALLIX_IF_BUILT_SHIFTED(TALLIX_BUILT_##value function, nullptr, )
#define TALLIX_IF_BUILT_SHIFTED(...) TALLIX_SECOND_ARGUMENT(__VA_ARGS__)
#define TALLIX_BUILT_1 ,
#define TALLIX_SECOND_ARGUMENT(first, second, ...) second

// An entry of the kernel table: a row that this build holds, as this
// processor ranks it.
struct crc32_kernel_info {
    const char* name;
    crc32_kernel function;
    bool supported; // this processor and its operating system can run it
};

// One table lookup per byte.
std::uint32_t crc32_bytewise(std::uint32_t reg, const unsigned char* data, std::size_t size);

// Sixteen table lookups per sixteen bytes; runs on any processor.
std::uint32_t crc32_slice16(std::uint32_t reg, const unsigned char* data, std::size_t size);
