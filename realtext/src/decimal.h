// SPDX-License-Identifier: MIT
// The one decimal rounding that both text forms are built from. Its common path is inline
// here, so that each writer gets it folded into its own code, without a call or a Decimal in
// memory between them; the rare case of a product near a half is settled out of line, in
// decimal.cpp, where a writer can hand the whole value over without keeping anything of its own
// across the call.
//
// A finite nonzero single is v = m * 2^e with m a 24-bit integer, 2^23 <= m < 2^24 once a
// subnormal's significand is shifted up. Its ten digits are the integer nearest to
//   X = v * 10^(9 - E),   E = floor(log10 v),   so 10^9 <= X < 10^10,
// with an exact tie going to the even one; a round-up to 10^10 becomes 10^9 with E + 1.
//
// E comes from b = floor(log2 v) = e + 23: 10^k <= 2^b <= v < 2^(b+1) for k = floor(b log10 2),
// and since 2^(b+1) < 10^(k+2), E is k or k + 1, k + 1 exactly when v >= 10^(k+1). That
// comparison is exact with the cached 10^(k+1) = c' * 2^(L' - 63), c' rounded up: v can only
// reach it when L' = b, and then m * 2^(b-23) >= 10^(k+1) <=> m * 2^40 >= c' <=> m >= T with
// T = ceil(c' / 2^40), as m * 2^40 is an integer and c' the least integer not below 10^(k+1) *
// 2^(63 - L'). All that depends on b alone is worked out once, at compile time, into a table of
// the 277 binades (kBinades, in binades.h), so that rounding a value takes two loads, one
// comparison of m with T and one multiply.
//
// X itself comes from one multiply by the cached 10^q = c * 2^(L - 63), q = 9 - E:
//   X * 2^64 = m * 2^e * 10^q * 2^64 ~ m * c * 2^sh,   sh = e + L + 1,
// so the 128-bit product P = (m << sh) * c holds X's integer part in its high word and its
// fraction in its low word. With m * c in [2^86, 2^88) and X in [10^9, 10^10), 2^sh lies in
// (2^5.89, 2^11.23): sh is 6..11 and m << sh < 2^35.
//
// Precision: c exceeds the exact c~ by less than 1, so P exceeds the exact X * 2^64 by
// m * (c - c~) * 2^sh, which is >= 0 and < W = m << sh < 2^35, a 2^-29 of a unit in X. Hence,
// with H and F the high and low words of P and a half being 2^63:
//   F < half:              X <= P / 2^64 < H + 1/2, and X > H - 2^-29: X rounds to H;
//   F >= half + W:         H + 1/2 < X < H + 1: X rounds to H + 1;
//   half <= F < half + W:  X lies within 2^-29 of H + 1/2, on a side the product cannot tell.
// In that last window the side is decided exactly: for 0 <= q <= 27 the cached power is exact,
// so is P, and F == half is the tie and anything above it is above; for the other q the
// comparison is redone in big integers (CompareWithMidpoint). Exact ties only occur for
// q = 3..14 (for q < 0 an odd integer 2X = m * 2^(e+1+q) / 5^-q would be below 2^24), and
// the window is entered for some 21 million of the 2^32 patterns, nearly all of them ties, all
// with an exact power: a count over every pattern found none with an inexact one. The
// big-integer path keeps the rounding exact without resting on that count. A carry out of ten
// digits needs no window of its own: H = 10^10 only comes with X within 2^-29 below it or at
// it, and X then rounds to 10^10 all the same.
#pragma once

#include <bit>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "binades.h"
#include "powers_of_ten.h"
#include "wide_multiply.h"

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

// The exact order of m * 2^e * 10^q and n + 1/2: what the rounding falls back on when its
// product lies too close to the halfway point to tell the side. It compares m * 2^(e+1) * 10^q
// with 2n + 1 as integers, each side multiplied by the other's denominator (its negative
// powers of 2 and 5), so n < 2^63 and both products must stay below 2^192; for what the
// rounding passes they stay below 2^151.
std::strong_ordering CompareWithMidpoint(std::uint32_t m, int e, int q, std::uint64_t n);

// Rounds the exact value of a binary32 bit pattern to ten significant digits, to nearest with
// an exact tie going to the even digit, touching no floating-point state.
Decimal RoundToTenDigits(std::uint32_t bits);

inline constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
inline constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;

// A finite nonzero value as m * 2^e, with the leading one of m at bit 23, and the index of its
// binade 2^b <= v < 2^(b+1), b = e + 23, in kBinades: a normal's is its biased exponent plus
// 22, with nothing to sign-extend.
struct Binary {
  std::uint32_t m;
  std::uint32_t binade;

  int e() const { return static_cast<int>(binade) + kSmallestBinade - 23; }
};

inline Binary Normalize(std::uint32_t bits) {
  constexpr int kNormalOffset = 22;  // biased exponent 1 is e = -149, b = -126
  static_assert(1 + kNormalOffset + kSmallestBinade == -126);
  const std::uint32_t biased_exponent = (bits & kExponentMask) >> 23;
  const std::uint32_t fraction = bits & kFractionMask;
  if (biased_exponent == 0) [[unlikely]] {
    // The leading one goes to bit 23 from bit 23 - normalize, and b from -127 down to
    // -127 - normalize + 1.
    const int normalize = std::countl_zero(fraction) - 8;
    return {fraction << normalize, static_cast<std::uint32_t>(kNormalOffset + 1 - normalize)};
  }
  return {fraction | 0x0080'0000u, biased_exponent + std::uint32_t{kNormalOffset}};
}

// X = v * 10^(9 - exponent) in 64.64 fixed point, from one multiply by a cached power, and
// W = m << sh, the bound on how far it can exceed the exact value, in units of its low word.
struct Scaled {
  int exponent;
  std::uint64_t high;
  std::uint64_t low;
  std::uint64_t error_bound;
};

inline Scaled Scale(Binary v) {
  const Binade& binade = kBinades[v.binade];
  const BinadeScale& scale = binade[v.m >= binade[0].threshold ? 1 : 0];
  const std::uint64_t scaled_m = std::uint64_t{v.m} << scale.shift;
  const Product128 product = Multiply(scaled_m, scale.significand);
  return {.exponent = scale.exponent,
          .high = product.high,
          .low = product.low,
          .error_bound = scaled_m};
}

// The ten digits n, now rounded, with their exponent; a round-up to 10^10 becomes 10^9 with
// the exponent one up.
inline Decimal Rounded(bool negative, int exponent, std::uint64_t n) {
  if (n == 10'000'000'000) [[unlikely]]
    return {.negative = negative, .exponent = exponent + 1, .significand = 1'000'000'000};
  return {.negative = negative, .exponent = exponent, .significand = n};
}

// RoundToTenDigits(bits) for every pattern but those whose product lies within its error of
// the half (about one in 200), for which it gives nothing.
inline std::optional<Decimal> RoundClearOfHalf(std::uint32_t bits) {
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits & kExponentMask) >> 23;
  if (biased_exponent - 1 >= 0xFE) [[unlikely]] {  // 0 or 0xFF, the one test wrapping around
    const std::uint32_t fraction = bits & kFractionMask;
    if (biased_exponent != 0) {
      return Decimal{.kind = fraction == 0 ? Decimal::Kind::Infinite : Decimal::Kind::NaN,
                     .negative = negative};
    }
    if (fraction == 0) return Decimal{.negative = negative};
  }
  const Scaled x = Scale(Normalize(bits));
  const std::uint64_t past_half = x.low - kHalf;  // wraps to 2^63 and more below the half
  if (past_half < x.error_bound) [[unlikely]]
    return std::nullopt;
  return Rounded(negative, x.exponent, x.high + (x.low >> 63));
}

}  // namespace realtext::detail
