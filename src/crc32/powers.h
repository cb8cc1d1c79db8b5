// Carry-less arithmetic modulo the CRC-32 polynomial P, from which the
// folding kernels derive their constants while they compile. Polynomials of
// degree below 32 are held as the register holds them, bit-reflected: bit i
// is the coefficient of x^(31-i), so the polynomial 1 is 0x80000000 and x is
// 0x40000000. The kernels reach these only through constant initialisers,
// so no kernel unit, whatever its instruction-set flags, emits code for them.
// (They are constexpr rather than consteval because clang 14 rejects
// consteval calls whose arguments depend on template parameters.)
#pragma once

#include <cstdint>

#include "constants.h"

// v * x mod P. Multiplying by x moves every coefficient one bit down; the
// coefficient that leaves bit 0 becomes x^32, which is P's lower terms.
constexpr std::uint32_t times_x_mod_p(std::uint32_t v)
{
    return (v >> 1) ^ ((v & 1) != 0 ? CRC32_POLYNOMIAL : 0);
}

// a * b mod P, by Horner's rule over b's coefficients from x^31 down to 1.
constexpr std::uint32_t multiply_mod_p(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (int bit = 0; bit < 32; ++bit) {
        product = times_x_mod_p(product);
        if (((b >> bit) & 1) != 0) {
            product ^= a;
        }
    }
    return product;
}

// x^power mod P, by repeated squaring.
constexpr std::uint32_t x_pow_mod_p(unsigned power)
{
    std::uint32_t result = 0x80000000; // 1
    std::uint32_t square = 0x40000000; // x
    for (; power != 0; power >>= 1) {
        if ((power & 1) != 0) {
            result = multiply_mod_p(result, square);
        }
        square = multiply_mod_p(square, square);
    }
    return result;
}

// floor(x^power / P), a polynomial of degree power - 32, reflected: bit i
// is the coefficient of x^(power-32-i), as far as 64 bits reach (for x^96,
// x^64 down to x^1). Walking x^j = q_j * P + r_j up from j = 0,
// x^(j+1) = x*q_j * P + x*r_j, and x*r_j reaches x^32 exactly when r_j has
// an x^31 term; then P is taken away once more and the quotient gains a 1,
// which the steps that remain carry up to x^(power-1-j), bit j - 31.
constexpr std::uint64_t floor_x_pow_div_p(unsigned power)
{
    // Below x^31 the remainder is x^j itself and the quotient gains nothing.
    std::uint32_t remainder = 1; // x^31
    std::uint64_t reflected = 0;
    for (unsigned bit = 0; bit < 64 && bit + 31 < power; ++bit) {
        reflected |= std::uint64_t{remainder & 1} << bit;
        remainder = times_x_mod_p(remainder);
    }
    return reflected;
}

// P itself, x^32 included, reflected over 33 bits like the quotient above.
inline constexpr std::uint64_t CRC32_POLYNOMIAL_33 = (std::uint64_t{CRC32_POLYNOMIAL} << 1) | 1;
