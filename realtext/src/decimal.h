// The one decimal rounding that both text forms are built from.
#pragma once

#include <compare>
#include <cstdint>

namespace realtext::detail {

struct Decimal {
  enum class Kind : std::uint8_t { Finite, Infinite, NaN };
  Kind kind = Kind::Finite;
  bool negative = false;  // the sign bit, so negative zero counts as negative
  int exponent = 0;       // E in d0.d1...d9 x 10^E, 0 for zero
  // d0 d1 ... d9 read as one integer: 10^9..10^10 - 1, or 0 for zero.
  std::uint64_t significand = 0;
};

// The range of Decimal::exponent for finite singles: 1.401298464E-45 to 3.402823466E+38.
inline constexpr int kSmallestDecimalExponent = -45;
inline constexpr int kLargestDecimalExponent = 38;

// Rounds the exact value of a binary32 bit pattern to ten significant digits, to nearest with
// an exact tie going to the even digit, touching no floating-point state.
Decimal RoundToTenDigits(std::uint32_t bits);

// floor(log10(2^b)) for -1000 <= b <= 1000, which the tests check for every b; a single's
// binades need only -149..127. 315653 / 2^20 is log10(2) rounded down to 20 fraction bits; in
// that range its error times |b| never carries b * log10(2) across an integer.
constexpr int FloorLog10Pow2(int b) { return (b * 315653) >> 20; }

// The exact order of m * 2^e * 10^q and n + 1/2: what the rounding falls back on when its
// product lies too close to the halfway point to tell the side. It compares m * 2^(e+1) * 10^q
// with 2n + 1 as integers, each side multiplied by the other's denominator (its negative
// powers of 2 and 5), so n < 2^63 and both products must stay below 2^192; for what the
// rounding passes they stay below 2^151.
std::strong_ordering CompareWithMidpoint(std::uint32_t m, int e, int q, std::uint64_t n);

}  // namespace realtext::detail
