// The carry-less multiply folding kernel of CRC-32, written once for any
// instruction set and vector width. Each folding kernel unit includes it
// through its instruction set's header, supplies the vector operations and
// compiles it with that instruction set's flags. Everything here has
// internal linkage, so that no unit's copy, built with wider instructions,
// can stand in for another's at link time.
//
// The mathematics. Take the data as a polynomial D over GF(2), the first bit
// (bit 0 of byte 0) its highest coefficient. With the register added into
// the first 32 bits, the register after the data is D * x^32 mod P. Only the
// remainder matters, so any part of D may be replaced by another of the same
// remainder.
//
// Lanes. A 16-byte load is a polynomial v = h * x^64 + l of degree below 128:
// h is the first 8 bytes (the low 64 bits, as a little-endian machine sees
// them), l the last 8; coefficient x^(127-k) sits at bit k. Carrying a lane
// d bits further from the end of the data multiplies it by x^d:
//   v * x^d = h * x^(d+64) + l * x^d  ==  h * (x^(d+64) mod P) + l * (x^d mod P),
// which again has degree below 128 and is added (XORed) into the lane that
// lies d bits later. A carry-less multiply (PCLMULQDQ, PMULL) multiplies bit
// patterns: reflected operands of n and m bits give their reflected product
// in bits 0 to n+m-2. The 64-bit h times a 32-bit constant c fills bits 0 to
// 94, degrees 127 down to 33 of a lane, so the lane holds h * c * x^33.
// Hence the constants
//   for h: x^(d+64-33) = x^(d+31) mod P,    for l: x^(d-33) mod P.
// Several vectors are folded in parallel, each d = 8 * (bytes per loop step)
// ahead, because a multiply takes several cycles and the vectors do not wait
// on one another; at the end they are folded one into the next, and the
// last lane leaves the register v * x^32 mod P, which each instruction set
// reduces in its own way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "powers.h"

// Each kernel unit needs a copy of its own, built with its own instruction
// set, hence internal linkage in a header.
namespace { // NOLINT(cert-dcl59-cpp)

// Multipliers that carry a 16-byte lane d bits forward, for its first and
// its second 8 bytes.
struct fold_multipliers {
    std::uint64_t first_half;
    std::uint64_t second_half;
};

// A variable template, so that the constants are computed while compiling
// even where the distance depends on a kernel's template arguments.
template <unsigned bits> constexpr fold_multipliers FOLD_BY_BITS = {x_pow_mod_p(bits + 31), x_pow_mod_p(bits - 33)};

// The kernel: folds `parallel` vectors of `ops` at a time while the data
// lasts, then single vectors, then 16-byte lanes, reduces the last lane to
// the register and leaves the last few bytes to a loop for short data.
//
// ops supplies vector, load, load_seeded (the register enters the first 32
// bits of the data), broadcast (multipliers in every 128-bit lane), fold
// (lanes * x^d + next), narrow (folds the 128-bit lanes of one vector into a
// single lane), and lane_ops: the same operations on a single 128-bit lane,
// plus reduce(lane), the register v * x^32 mod P that the lane leaves, and
// rest(reg, data, size), which advances the register over fewer than 16
// bytes.
template <class ops, int parallel>
std::uint32_t fold_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    using lane_ops = typename ops::lane_ops;
    using vector = typename ops::vector;
    using lane_vector = typename lane_ops::vector;
    constexpr std::size_t WIDTH = sizeof(vector);
    constexpr std::size_t STRIDE = WIDTH * parallel;

    if (size < 16) {
        return lane_ops::rest(reg, data, size);
    }
    lane_vector lane;
    if (size >= WIDTH) {
        const vector by_width = ops::broadcast(FOLD_BY_BITS<8 * WIDTH>);
        vector folded;
        if (size >= STRIDE) {
            vector vectors[parallel];
            vectors[0] = ops::load_seeded(data, reg);
            for (int i = 1; i < parallel; ++i) {
                vectors[i] = ops::load(data + i * WIDTH);
            }
            data += STRIDE;
            size -= STRIDE;
            const vector by_stride = ops::broadcast(FOLD_BY_BITS<8 * STRIDE>);
            for (; size >= STRIDE; data += STRIDE, size -= STRIDE) {
                for (int i = 0; i < parallel; ++i) {
                    vectors[i] = ops::fold(vectors[i], by_stride, ops::load(data + i * WIDTH));
                }
            }
            folded = vectors[0];
            for (int i = 1; i < parallel; ++i) {
                folded = ops::fold(folded, by_width, vectors[i]);
            }
        } else {
            folded = ops::load_seeded(data, reg);
            data += WIDTH;
            size -= WIDTH;
        }
        for (; size >= WIDTH; data += WIDTH, size -= WIDTH) {
            folded = ops::fold(folded, by_width, ops::load(data));
        }
        lane = ops::narrow(folded);
    } else {
        lane = lane_ops::load_seeded(data, reg);
        data += 16;
        size -= 16;
    }
    const lane_vector by_one_lane = lane_ops::broadcast(FOLD_BY_BITS<128>);
    for (; size >= 16; data += 16, size -= 16) {
        lane = lane_ops::fold(lane, by_one_lane, lane_ops::load(data));
    }
    return lane_ops::rest(lane_ops::reduce(lane), data, size);
}

} // namespace
