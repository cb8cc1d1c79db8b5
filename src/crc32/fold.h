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
// on one another. What is left after the last full step is taken in groups
// of half the vectors, a quarter, down to one, and then a vector's halves
// are joined the same way down to a single 16-byte lane: at each halving
// lane i is carried onto lane i + n/2, and where a group of n/2 vectors (or
// half a vector) follows, both onto the group's vector i, each by its own
// distance, so that the multiplies of one halving never wait on each other
// and the chain that a call waits on grows with the logarithm of the
// vectors, never with what is left. Data shorter than the widest step starts
// with the widest group, or the widest half of a vector, that it fills. The
// last lane leaves the register v * x^32 mod P.
//
// The reduction, for the instruction sets that have no CRC-32 instruction to
// finish with. Each step below writes a value of degree below n in an n-bit
// frame whose bit k is the coefficient of x^(n-1-k), as the lane holds its
// 128 bits; a product of two 64-bit halves fills bits 0 to 126 of the
// 128-bit frame, and one of a 64-bit half and a 32-bit constant bits 0 to
// 94 of the 96-bit frame, each standing for one degree more than the frame
// gives it.
//   128 -> 96 bits: v * x^32 = h * x^96 + l * x^32 == h * (x^96 mod P) + l * x^32.
//     In the 96-bit frame the product h * c stands for h * c * x, so c is
//     x^95 mod P; l * x^32 is l itself in bits 0 to 63. Their sum is S.
//   96 -> 32 bits, Barrett: for S = a * x^32 + b (a its bits 0 to 63),
//     q = floor(S / P) = floor(a * floor(x^96 / P) / x^64), exactly:
//     S * x^64 = a * floor(x^96 / P) * P + a * (x^96 mod P) + b * x^64, and
//     the last two, of degree below 96, leave a quotient of degree below 64,
//     nothing from x^64 up. The quotient has degree 64; its constant term
//     adds to a * floor(x^96 / P) only below x^64, so it is left out, and
//     x^64 down to x^1 fill a 64-bit multiplier whose product with a holds
//     q in bits 0 to 63 of its 128-bit frame. q times P's 33 bits lands in
//     S's frame, and S + q * P has nothing left in bits 64 to 95 but S mod P,
//     the register: q * x^32 adds only to bits 0 to 63.
//   Both steps are sums, so a lane d bits before the end of the data may
//     enter S directly: v * x^(d+32) = h * x^(d+96) + l * x^(d+32), in the
//     96-bit frame h * x^(d+95) + l * x^(d+31) mod P, the multipliers
//     that carry a lane d + 64 bits (for the last lane, x^95 and x^31, which
//     is l itself).
// Each instruction set says where its lanes keep these bits.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "kernel.h"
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
// floor(x^96 / P) without its constant term, bit 64, which 64 bits do not
// hold.
constexpr std::uint64_t FLOOR_X_POW_96_DIV_P = floor_x_pow_div_p(96);

// The vector operations that a kernel supplies: vector, load, load_seeded
// (the register enters the first 32 bits of the data), broadcast
// (multipliers in every 128-bit lane) and fold (lanes * x^d + next).
template <class ops>
concept folding_operations = requires(typename ops::vector lanes, const unsigned char* data, std::uint32_t reg,
                                      fold_multipliers k)
{
    {
        ops::load(data)
        } -> std::same_as<typename ops::vector>;
    {
        ops::load_seeded(data, reg)
        } -> std::same_as<typename ops::vector>;
    {
        ops::broadcast(k)
        } -> std::same_as<typename ops::vector>;
    {
        ops::fold(lanes, lanes, lanes)
        } -> std::same_as<typename ops::vector>;
};

// The same on a single 128-bit lane, with reduce(lane), the register
// v * x^32 mod P that the lane leaves. Such ops may also supply
// rest(reg, data, size), which advances the register over fewer than 16
// bytes (slice-by-16 otherwise, as fast as folding there), and
// fold_tail(lane, data, size): the lane that stands for the lane followed
// by the 1 to 15 bytes at data, which may read the 16 bytes that end where
// those do; the last bytes then take that instead of rest, which is left to
// data shorter than 16 bytes.
template <class ops>
concept lane_operations = folding_operations<ops> && requires(typename ops::vector lane)
{
    {
        ops::reduce(lane)
        } -> std::same_as<std::uint32_t>;
};

// Operations on vectors of several lanes, with half_ops, those of vectors
// half as wide, and half<index>(lanes), the half of that index (0 the first
// in the data).
template <class ops>
concept halving_operations = folding_operations<ops> && requires(typename ops::vector lanes)
{
    typename ops::half_ops;
    {
        ops::template half<0>(lanes)
        } -> std::same_as<typename ops::half_ops::vector>;
};

template <class ops> constexpr std::size_t WIDTH = sizeof(typename ops::vector);

// Halving operations may also supply reduce_whole(lanes, data, size): the
// register that lanes followed by the size bytes at data leave, for size a
// multiple of 16 below a vector, each lane and each block carried at once
// into the frame of the reduction's second step, where halving waits on a
// multiply for every halving and then on the reduction's first step.
template <class ops>
concept reduces_whole_blocks = requires(typename ops::vector lanes, const unsigned char* data, std::size_t size)
{
    {
        ops::reduce_whole(lanes, data, size)
        } -> std::same_as<std::uint32_t>;
};

// Whether ops are a kernel's: single lanes, or vectors that halve down to
// them.
template <class ops> constexpr bool halve_to_lanes()
{
    if constexpr (halving_operations<ops>) {
        return 2 * WIDTH<typename ops::half_ops> == WIDTH<ops> && halve_to_lanes<typename ops::half_ops>();
    } else {
        return lane_operations<ops> && WIDTH<ops> == 16;
    }
}
template <class ops>
concept kernel_operations = halve_to_lanes<ops>();

// The single-lane operations that ops halve down to.
template <class ops> struct lane_ops_of {
    using type = ops;
};
template <halving_operations ops> struct lane_ops_of<ops> {
    using type = typename lane_ops_of<typename ops::half_ops>::type;
};
template <class ops> using lane_ops_t = typename lane_ops_of<ops>::type;

template <class lane_ops> std::uint32_t rest(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    if constexpr (requires { lane_ops::rest(reg, data, size); }) {
        return lane_ops::rest(reg, data, size);
    } else {
        return crc32_slice16(reg, data, size);
    }
}

template <class lane_ops>
concept folds_tail = requires(typename lane_ops::vector lane, const unsigned char* data, std::size_t size)
{
    {
        lane_ops::fold_tail(lane, data, size)
        } -> std::same_as<typename lane_ops::vector>;
};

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
[[gnu::always_inline]] inline lane_array<ops, sizeof...(lane)> load_lanes(const unsigned char* data, std::uint32_t reg,
                                                                          std::index_sequence<lane...> /*lanes*/)
{
    return {{(lane == 0 ? ops::load_seeded(data, reg) : ops::load(data + lane * WIDTH<ops>))...}};
}

// Ops whose fold comes apart into multiply(lane, multipliers), the two
// products, and add(products, next), and that supply in_order(value), which
// keeps the instructions before and after it on their side (as GCC
// schedules; clang keeps only the values' order): their main loop issues
// the multiplies well ahead of the additions that wait on them (below).
template <class ops>
concept split_folding_operations = requires(typename ops::vector lane, typename ops::products products)
{
    {
        ops::multiply(lane, lane)
        } -> std::same_as<typename ops::products>;
    {
        ops::add(products, lane)
        } -> std::same_as<typename ops::vector>;
    ops::in_order(lane);
    ops::in_order(products);
};

// Lanes multiplied this many lanes ahead of their additions. A multiply of
// several micro-operations (AMD's Zen takes four for PCLMULQDQ) keeps the
// additions that wait on it in the scheduler, and issued right behind it,
// as the compiler orders them, they seem to crowd out the multiplies of the
// following lanes: on a core shared with other work the loop ran slower
// (bench/README.md) than with the additions held back half the lanes, though
// no slower on an idle core. No further: each lane between its multiply and
// its addition keeps a product beside its own register, and beyond half of
// eight lanes GCC runs short of x86-64's sixteen and copies lanes from
// register to register, which llvm-mca counts against the loop on Skylake
// and Zen 2.
template <std::size_t count> constexpr std::size_t ADD_DELAY = count / 2;

// Step `step` of the main loop: lane `step` multiplied, lane
// `step - ADD_DELAY` added to its stride.
template <class ops, std::size_t count, std::size_t step>
[[gnu::always_inline]] inline void fold_step(lane_array<ops, count>& lanes, typename ops::products (&products)[count],
                                             typename ops::vector by_stride, const unsigned char* data)
{
    if constexpr (step < count) {
        products[step] = ops::multiply(lanes.lane[step], by_stride);
        ops::in_order(products[step]);
    }
    if constexpr (step >= ADD_DELAY<count>) {
        constexpr std::size_t lane = step - ADD_DELAY<count>;
        lanes.lane[lane] = ops::add(products[lane], ops::load(data + lane * WIDTH<ops>));
        ops::in_order(lanes.lane[lane]);
    }
}

// The steps of one stride, in order.
template <class ops, std::size_t count, std::size_t... step>
[[gnu::always_inline]] inline void fold_steps(lane_array<ops, count>& lanes, typename ops::vector by_stride,
                                              const unsigned char* data, std::index_sequence<step...> /*steps*/)
{
    typename ops::products products[count];
    (fold_step<ops, count, step>(lanes, products, by_stride, data), ...);
}

// Carries every lane one stride forward and adds the stride at data.
template <class ops, std::size_t... lane>
[[gnu::always_inline]] inline void fold_lanes(lane_array<ops, sizeof...(lane)>& lanes, typename ops::vector by_stride,
                                              const unsigned char* data, std::index_sequence<lane...> /*lanes*/)
{
    if constexpr (split_folding_operations<ops>) {
        constexpr std::size_t COUNT = sizeof...(lane);
        static_assert(COUNT + ADD_DELAY<COUNT> + 2 <= 16, "a product in flight beside every lane and the multipliers");
        fold_steps<ops>(lanes, by_stride, data, std::make_index_sequence<COUNT + ADD_DELAY<COUNT>>());
    } else {
        ((lanes.lane[lane] = ops::fold(lanes.lane[lane], by_stride, ops::load(data + lane * WIDTH<ops>))), ...);
    }
}

// Twice as many lanes folded into half as many: lane i carried onto lane
// i + half.
template <class ops, std::size_t... lane>
[[gnu::always_inline]] inline lane_array<ops, sizeof...(lane)>
halve_lanes(const lane_array<ops, 2 * sizeof...(lane)>& lanes, std::index_sequence<lane...> /*halves*/)
{
    constexpr std::size_t HALF = sizeof...(lane);
    const typename ops::vector by_half = ops::broadcast(FOLD_BY_BITS<8 * WIDTH<ops> * HALF>);
    return {{ops::fold(lanes.lane[lane], by_half, lanes.lane[lane + HALF])...}};
}

// The same with the half as many vectors at data that follow the lanes:
// lanes i and i + half both carried onto vector i, the first a whole group
// of lanes further than the second.
template <class ops, std::size_t... lane>
[[gnu::always_inline]] inline lane_array<ops, sizeof...(lane)>
halve_lanes_onto(const lane_array<ops, 2 * sizeof...(lane)>& lanes, const unsigned char* data,
                 std::index_sequence<lane...> /*halves*/)
{
    constexpr std::size_t HALF = sizeof...(lane);
    const typename ops::vector by_whole = ops::broadcast(FOLD_BY_BITS<8 * WIDTH<ops> * 2 * HALF>);
    const typename ops::vector by_half = ops::broadcast(FOLD_BY_BITS<8 * WIDTH<ops> * HALF>);
    return {{ops::fold(lanes.lane[lane], by_whole,
                       ops::fold(lanes.lane[lane + HALF], by_half, ops::load(data + lane * WIDTH<ops>)))...}};
}

// count lanes followed by the size bytes at data, fewer than count vectors,
// folded into one vector that stands for them and all the whole vectors of
// those bytes.
template <class ops, std::size_t count>
[[gnu::always_inline]] inline typename ops::vector join_lanes(const lane_array<ops, count>& lanes,
                                                              const unsigned char* data, std::size_t size)
{
    if constexpr (count == 1) {
        return lanes.lane[0];
    } else {
        constexpr std::size_t HALF = count / 2;
        constexpr std::size_t GROUP = HALF * WIDTH<ops>;
        if (size >= GROUP) {
            return join_lanes<ops, HALF>(halve_lanes_onto<ops>(lanes, data, std::make_index_sequence<HALF>()),
                                         data + GROUP, size - GROUP);
        }
        return join_lanes<ops, HALF>(halve_lanes<ops>(lanes, std::make_index_sequence<HALF>()), data, size);
    }
}

// Data of at least one vector and fewer than 2 * count, as one vector that
// stands for all its whole vectors: the widest group of lanes that fits
// first, so that the fewest multiplies wait on one another.
template <class ops, std::size_t count>
[[gnu::always_inline]] inline typename ops::vector fold_short(std::uint32_t reg, const unsigned char* data,
                                                              std::size_t size)
{
    if constexpr (count > 1) {
        if (size < count * WIDTH<ops>) {
            return fold_short<ops, count / 2>(reg, data, size);
        }
    }
    return join_lanes<ops, count>(load_lanes<ops>(data, reg, std::make_index_sequence<count>()),
                                  data + count * WIDTH<ops>, size - count * WIDTH<ops>);
}

// The vector that stands for `lanes` and the data at data, fewer bytes
// than a vector: its halves and, where the data fills one, a half as wide
// after them, joined like lanes, down to a single lane; the last 1 to 15
// bytes then join it, and the lane leaves the register.
template <class ops>
[[gnu::always_inline]] inline std::uint32_t finish_crc32(typename ops::vector lanes, const unsigned char* data,
                                                         std::size_t size)
{
    if constexpr (reduces_whole_blocks<ops>) {
        if (size % 16 == 0) {
            return ops::reduce_whole(lanes, data, size);
        }
    }
    if constexpr (halving_operations<ops>) {
        using half_ops = typename ops::half_ops;
        const lane_array<half_ops, 2> halves = {{ops::template half<0>(lanes), ops::template half<1>(lanes)}};
        typename half_ops::vector joined = join_lanes<half_ops, 2>(halves, data, size);
        std::size_t used = size / WIDTH<half_ops> * WIDTH<half_ops>;
        return finish_crc32<half_ops>(joined, data + used, size - used);
    } else if constexpr (folds_tail<ops>) {
        if (size > 0) {
            lanes = ops::fold_tail(lanes, data, size);
        }
        return ops::reduce(lanes);
    } else {
        return rest<ops>(ops::reduce(lanes), data, size);
    }
}

// Data of 16 bytes or more but shorter than two vectors of `ops`: a vector
// of the widest ops that the data fills, and what follows, as above.
template <class ops>
[[gnu::always_inline]] inline std::uint32_t fold_short_crc32(std::uint32_t reg, const unsigned char* data,
                                                             std::size_t size)
{
    if constexpr (halving_operations<ops>) {
        if (size < WIDTH<ops>) {
            return fold_short_crc32<typename ops::half_ops>(reg, data, size);
        }
    }
    return finish_crc32<ops>(ops::load_seeded(data, reg), data + WIDTH<ops>, size - WIDTH<ops>);
}

// The kernel: folds `parallel` vectors of `ops` at a time while the data
// lasts, takes what is left in groups of fewer vectors, then of half
// vectors down to lanes (see the top), reduces the last lane to the
// register and finishes the last few bytes. Shorter data starts with the
// widest group that it fills.
template <kernel_operations ops, std::size_t parallel>
std::uint32_t fold_crc32(std::uint32_t reg, const unsigned char* data, std::size_t size)
{
    using vector = typename ops::vector;
    constexpr std::size_t STRIDE = WIDTH<ops> * parallel;
    static_assert(parallel >= 2 && std::has_single_bit(parallel));

    if (size < 16) {
        return rest<lane_ops_t<ops>>(reg, data, size);
    }
    if (size < WIDTH<ops>) {
        if constexpr (halving_operations<ops>) {
            return fold_short_crc32<typename ops::half_ops>(reg, data, size);
        }
    }
    vector folded;
    if (size >= STRIDE) {
        lane_array<ops, parallel> lanes = load_lanes<ops>(data, reg, std::make_index_sequence<parallel>());
        data += STRIDE;
        size -= STRIDE;
        const vector by_stride = ops::broadcast(FOLD_BY_BITS<8 * STRIDE>);
        for (; size >= STRIDE; data += STRIDE, size -= STRIDE) {
            fold_lanes<ops>(lanes, by_stride, data, std::make_index_sequence<parallel>());
        }
        folded = join_lanes<ops, parallel>(lanes, data, size);
    } else {
        folded = fold_short<ops, parallel / 2>(reg, data, size);
    }
    std::size_t used = size / WIDTH<ops> * WIDTH<ops>;
    return finish_crc32<ops>(folded, data + used, size - used);
}

} // namespace
