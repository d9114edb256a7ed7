// SPDX-License-Identifier: MIT
// What the decimal rounding needs of each binade of the singles, kept apart from the rounding
// (decimal.h) that reads it.
//
// How the table is made: at compile time, from the cached powers of ten (powers_of_ten.h), by
// MakeBinades below. For the binade 2^b <= v < 2^(b+1), k = floor(b log10 2), and its values
// have the decimal exponent E = k or E = k + 1 (the latter when v >= 10^(k+1)). An entry holds,
// for either E, the cached 10^(9 - E) and the shift sh = b - 23 + L + 1 (L that power's binary
// exponent), and the least 24-bit significand T with m * 2^(b-23) >= 10^(k+1): T =
// ceil(c' / 2^40) for the cached 10^(k+1) = c' * 2^(L' - 63) when L' = b, else 2^24, above every
// m, as then 10^(k+1) >= 2^(b+1). decimal.h explains why these make the rounding exact.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "powers_of_ten.h"

namespace realtext::detail {

// floor(log10(2^b)) for -1000 <= b <= 1000, which the tests check for every b; a single's
// binades need only -149..127. 315653 / 2^20 is log10(2) rounded down to 20 fraction bits; in
// that range its error times |b| never carries b * log10(2) across an integer.
constexpr int FloorLog10Pow2(int b) { return (b * 315653) >> 20; }

// How a value of the binade is scaled, for either decimal exponent E it can have.
struct BinadeScale {
  std::uint64_t significand;           // the cached 10^(9 - E)
  std::uint32_t threshold;             // T, in the first of the binade's two scales only
  std::uint8_t shift;                  // sh
  std::int8_t exponent;                // E
  std::array<std::uint8_t, 2> unused;  // makes the entry 16 bytes, one shift to index
};

// [0] for v below 10^(k+1), [1] for v at or above it.
using Binade = std::array<BinadeScale, 2>;

// e of every subnormal, and of the smallest normals.
inline constexpr int kSubnormalExponent = -149;
inline constexpr int kSmallestBinade = kSubnormalExponent;  // the smallest subnormal is 2^-149
inline constexpr int kLargestBinade = 127;

constexpr std::array<Binade, kLargestBinade - kSmallestBinade + 1> MakeBinades() {
  std::array<Binade, kLargestBinade - kSmallestBinade + 1> binades{};
  for (int b = kSmallestBinade; b <= kLargestBinade; ++b) {
    Binade& binade = binades[static_cast<std::size_t>(b - kSmallestBinade)];
    const int k = FloorLog10Pow2(b);
    const CachedPower& next = PowerOfTen(k + 1);
    binade[0].threshold =
        next.exponent == b ? static_cast<std::uint32_t>((next.significand >> 40) +
                                                        ((next.significand & 0xFF'FFFF'FFFFu) != 0))
                           : std::uint32_t{1} << 24;
    for (int above = 0; above <= 1; ++above) {
      BinadeScale& scale = binade[static_cast<std::size_t>(above)];
      const CachedPower& power = PowerOfTen(9 - k - above);
      scale.significand = power.significand;
      scale.shift = static_cast<std::uint8_t>(b - 23 + power.exponent + 1);
      scale.exponent = static_cast<std::int8_t>(k + above);
    }
  }
  return binades;
}

inline constexpr auto kBinades = MakeBinades();

}  // namespace realtext::detail
