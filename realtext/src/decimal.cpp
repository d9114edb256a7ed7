// SPDX-License-Identifier: MIT
// The decimal rounding's slow path near a half: an exact comparison in big integers where the
// cached power is inexact. decimal.h has the common path and why it is exact.
#include "decimal.h"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "binades.h"
#include "powers_of_ten.h"

namespace realtext::detail {
namespace {

// A natural number below 2^192 in 32-bit limbs, least significant first: just what the exact
// comparison needs, and no more.
class Wide {
 public:
  explicit Wide(std::uint64_t value)
      : limbs_{static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)} {}

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
  }

  void MultiplyByPowerOfFive(int n) {
    constexpr std::uint32_t kFiveToThe13 = 1'220'703'125;  // the largest power of 5 below 2^32
    for (; n >= 13; n -= 13) MultiplyBy(kFiveToThe13);
    std::uint32_t rest = 1;
    for (; n > 0; --n) rest *= 5;
    MultiplyBy(rest);
  }

  void ShiftLeft(int n) {
    for (; n >= 32; n -= 32) {
      for (std::size_t i = kLimbs - 1; i > 0; --i) limbs_[i] = limbs_[i - 1];
      limbs_[0] = 0;
    }
    if (n == 0) return;
    for (std::size_t i = kLimbs - 1; i > 0; --i) {
      limbs_[i] = (limbs_[i] << n) | (limbs_[i - 1] >> (32 - n));
    }
    limbs_[0] <<= n;
  }

  friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
    for (std::size_t i = kLimbs; i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  static constexpr std::size_t kLimbs = 6;
  std::array<std::uint32_t, kLimbs> limbs_{};
};

}  // namespace

std::strong_ordering CompareWithMidpoint(std::uint32_t m, int e, int q, std::uint64_t n) {
  // m * 2^(e+1) * 5^q * 2^q against 2n + 1, each negative power moved to the other side.
  const int twos = e + 1 + q;
  Wide left(m);
  Wide right(2 * n + 1);
  if (q >= 0) {
    left.MultiplyByPowerOfFive(q);
  } else {
    right.MultiplyByPowerOfFive(-q);
  }
  if (twos >= 0) {
    left.ShiftLeft(twos);
  } else {
    right.ShiftLeft(-twos);
  }
  return left <=> right;
}

namespace {

// Whether X = m * 2^e * 10^q, known to lie within 2^-29 of n + 1/2, rounds up to n + 1;
// `at_half` says the product landed on the half exactly.
bool RoundsUpNearHalf(std::uint32_t m, int e, int q, std::uint64_t n, bool at_half) {
  // With an exact cached power the product is exact too.
  const std::strong_ordering side =
      q >= 0 && q <= kLargestExactPower
          ? (at_half ? std::strong_ordering::equal : std::strong_ordering::greater)
          : CompareWithMidpoint(m, e, q, n);
  return std::is_gt(side) || (std::is_eq(side) && (n & 1) != 0);
}

}  // namespace

Decimal RoundToTenDigits(std::uint32_t bits) {
  if (const std::optional<Decimal> clear = RoundClearOfHalf(bits)) return *clear;
  const Binary v = Normalize(bits);
  const Scaled x = Scale(v);
  const bool at_half = x.low == std::uint64_t{1} << 63;
  const bool up = RoundsUpNearHalf(v.m, v.e(), 9 - x.exponent, x.high, at_half);
  return Rounded((bits >> 31) != 0, x.exponent, x.high + (up ? 1 : 0));
}

}  // namespace realtext::detail
