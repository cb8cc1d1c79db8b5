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
// on one another; at the end each is carried to the end of the last, and
// the last lane leaves the register v * x^32 mod P.
//
// The reduction, for the instruction sets that have no CRC-32 instruction to
// finish with. Each step below writes a value of degree below n in an n-bit
// frame whose bit k is the coefficient of x^(n-1-k), as the lane holds its
// 128 bits; a product of a 64-bit half and a 32-bit constant fills bits 0 to
// 94 of such a frame, and a 32-bit value times a 32-bit constant bits 0 to
// 62, each standing for one degree more than the frame gives it.
//   128 -> 96 bits: v * x^32 = h * x^96 + l * x^32 == h * (x^96 mod P) + l * x^32.
//     In the 96-bit frame the product h * c stands for h * c * x, so c is
//     x^95 mod P; l * x^32 is l itself in bits 0 to 63. Their sum is S.
//   96 -> 64 bits: S = s * x^64 + t, s its bits 0 to 31 and t its bits 32 to
//     95. s * x^64 becomes s * (x^64 mod P), whose product in the 64-bit
//     frame again stands for one degree more, so x^63 mod P; t moves down to
//     bits 0 to 63. Their sum is T.
//   64 -> 32 bits, Barrett: for T = a * x^32 + b (a its bits 0 to 31),
//     q = floor(T / P) = floor(a * floor(x^64 / P) / x^32), exactly, since
//     no carries spoil the estimate over GF(2); b adds to T * floor(x^64 / P)
//     only below x^64, so the whole of T may enter the multiply, and q is
//     the product's terms from x^64 up, bits 0 to 31 of its 96-bit frame.
//     T + q * P has degree below 32: it is T mod P, the register, in bits
//     32 to 63.
// Each instruction set says where its lanes keep these bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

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

// The multipliers of the reduction, derived at the top, and P itself for its
// last step (CRC32_POLYNOMIAL_33).
constexpr std::uint64_t X_POW_95_MOD_P = x_pow_mod_p(95);
constexpr std::uint64_t X_POW_63_MOD_P = x_pow_mod_p(63);
constexpr std::uint64_t FLOOR_X_POW_64_DIV_P = floor_x_pow_64_div_p();

// The lanes of the main loop are an array indexed only by constants, each
// operation written once per lane by a fold expression over an index
// sequence: the compiler keeps every lane in a register of its own, whatever
// its optimisation level, where a loop over the lanes stays a loop (and the
// lanes stay on the stack) unless the optimiser chooses to unroll it.
// (A record rather than std::array, whose vector argument would lose its
// alignment attributes.)
template <class ops, std::size_t count> struct lane_array {
    typename ops::vector lane[count];
};

// count vectors from data, the register entering the first.
template <class ops, std::size_t... lane>
lane_array<ops, sizeof...(lane)> load_lanes(const unsigned char* data, std::uint32_t reg,
                                            std::index_sequence<lane...> /*lanes*/)
{
    constexpr std::size_t WIDTH = sizeof(typename ops::vector);
    return {{(lane == 0 ? ops::load_seeded(data, reg) : ops::load(data + lane * WIDTH))...}};
}

// Carries every lane one stride forward and adds the stride at data.
template <class ops, std::size_t... lane>
void fold_lanes(lane_array<ops, sizeof...(lane)>& lanes, typename ops::vector by_stride, const unsigned char* data,
                std::index_sequence<lane...> /*lanes*/)
{
    constexpr std::size_t WIDTH = sizeof(typename ops::vector);
    ((lanes.lane[lane] = ops::fold(lanes.lane[lane], by_stride, ops::load(data + lane * WIDTH))), ...);
}

// The lanes added into the last one, each carried to its end at once by its
// own distance, so that their multiplies do not wait on one another.
template <class ops, std::size_t count, std::size_t... lane>
typename ops::vector join_lanes(const lane_array<ops, count>& lanes, std::index_sequence<lane...> /*all but the last*/)
{
    constexpr std::size_t WIDTH = sizeof(typename ops::vector);
    typename ops::vector joined = lanes.lane[count - 1];
    ((joined = ops::fold(lanes.lane[lane], ops::broadcast(FOLD_BY_BITS<8 * WIDTH*(count - 1 - lane)>), joined)), ...);
    return joined;
}

// Whether lane_ops finishes a lane with the last bytes itself (see below).
template <class lane_ops>
concept folds_tail = requires(typename lane_ops::vector lane, const unsigned char* data, std::size_t size)
{
    lane_ops::fold_tail(lane, data, size);
};

// The kernel: folds `parallel` vectors of `ops` at a time while the data
// lasts (or half as many once, for shorter data), then single vectors, then
// 16-byte lanes, reduces the last lane to the register and finishes the
// last few bytes.
//
// ops supplies vector, load, load_seeded (the register enters the first 32
// bits of the data), broadcast (multipliers in every 128-bit lane), fold
// (lanes * x^d + next), narrow (folds the 128-bit lanes of one vector into a
// single lane), and lane_ops: the same operations on a single 128-bit lane,
// plus reduce(lane), the register v * x^32 mod P that the lane leaves, and
// rest(reg, data, size), which advances the register over fewer than 16
// bytes. lane_ops may also supply fold_tail(lane, data, size): the lane
// that stands for the lane followed by the 1 to 15 bytes at data, which may
// read the 16 bytes that end where those do; the last bytes then take that
// instead of rest, which is left to data shorter than 16 bytes.
template <class ops, std::size_t parallel>
std::uint32_t fold_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    using lane_ops = typename ops::lane_ops;
    using vector = typename ops::vector;
    using lane_vector = typename lane_ops::vector;
    constexpr std::size_t WIDTH = sizeof(vector);
    constexpr std::size_t STRIDE = WIDTH * parallel;
    static_assert(parallel >= 4);

    if (size < 16) {
        return lane_ops::rest(reg, data, size);
    }
    lane_vector lane;
    if (size >= WIDTH) {
        const vector by_width = ops::broadcast(FOLD_BY_BITS<8 * WIDTH>);
        vector folded;
        if (size >= STRIDE) {
            lane_array<ops, parallel> lanes = load_lanes<ops>(data, reg, std::make_index_sequence<parallel>());
            data += STRIDE;
            size -= STRIDE;
            const vector by_stride = ops::broadcast(FOLD_BY_BITS<8 * STRIDE>);
            for (; size >= STRIDE; data += STRIDE, size -= STRIDE) {
                fold_lanes<ops>(lanes, by_stride, data, std::make_index_sequence<parallel>());
            }
            folded = join_lanes<ops, parallel>(lanes, std::make_index_sequence<parallel - 1>());
        } else if (size >= STRIDE / 2) {
            // Short data starts with half the lanes, joined at once, rather
            // than one vector after another, each waiting on the last.
            constexpr std::size_t HALF = parallel / 2;
            lane_array<ops, HALF> lanes = load_lanes<ops>(data, reg, std::make_index_sequence<HALF>());
            folded = join_lanes<ops, HALF>(lanes, std::make_index_sequence<HALF - 1>());
            data += WIDTH * HALF;
            size -= WIDTH * HALF;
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
    if constexpr (folds_tail<lane_ops>) {
        if (size > 0) {
            lane = lane_ops::fold_tail(lane, data, size);
        }
        return lane_ops::reduce(lane);
    } else {
        return lane_ops::rest(lane_ops::reduce(lane), data, size);
    }
}

} // namespace
