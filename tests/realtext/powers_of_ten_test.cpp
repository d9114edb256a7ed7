// SPDX-License-Identifier: MIT
// The cached powers of ten, recomputed from their rule with exact big-integer arithmetic, and
// the decimal-exponent estimate that the rounding indexes them with.

#include <compare>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.h"
#include "powers_of_ten.h"

namespace {

using realtext::detail::CachedPower;
using realtext::detail::FloorLog10Pow2;
using realtext::detail::kLargestExactPower;
using realtext::detail::kLargestPower;
using realtext::detail::kSmallestPower;
using realtext::detail::PowerOfTen;

// A natural number of any size in 32-bit limbs, least significant first, with only what the
// checks need. Kept free of leading zero limbs, so that comparing sizes compares magnitudes.
class Natural {
 public:
  explicit Natural(std::uint64_t value) {
    for (; value != 0; value >>= 32) limbs_.push_back(static_cast<std::uint32_t>(value));
  }

  static Natural Power(std::uint32_t base, int exponent) {
    Natural result(1);
    for (int i = 0; i < exponent; ++i) result.MultiplyBy(base);
    return result;
  }

  void MultiplyBy(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs_) {
      const std::uint64_t product = std::uint64_t{limb} * factor + carry;
      limb = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
    Trim();
  }

  // Replaces the number by its quotient and returns the remainder.
  std::uint32_t DivideBy(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) {
      const std::uint64_t dividend = remainder << 32 | *limb;
      *limb = static_cast<std::uint32_t>(dividend / divisor);
      remainder = dividend % divisor;
    }
    Trim();
    return static_cast<std::uint32_t>(remainder);
  }

  void ShiftLeft(int bits) {
    limbs_.insert(limbs_.begin(), static_cast<std::size_t>(bits / 32), 0);
    MultiplyBy(std::uint32_t{1} << (bits % 32));
  }

  // Floor of the number over 2^bits; returns whether any one bit was shifted out.
  bool ShiftRight(int bits) {
    bool lost = false;
    for (int i = 0; i < bits; ++i) lost = DivideBy(2) != 0 || lost;
    return lost;
  }

  void AddOne() {
    for (std::uint32_t& limb : limbs_) {
      if (++limb != 0) return;
    }
    limbs_.push_back(1);
  }

  // The number must not be zero.
  void SubtractOne() {
    for (std::uint32_t& limb : limbs_) {
      if (limb-- != 0) break;
    }
    Trim();
  }

  int BitLength() const {
    if (limbs_.empty()) return 0;
    int bits = 32 * static_cast<int>(limbs_.size() - 1);
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
    return bits;
  }

  // The number must be below 2^64.
  std::uint64_t ToUint64() const {
    std::uint64_t value = 0;
    for (auto limb = limbs_.rbegin(); limb != limbs_.rend(); ++limb) value = value << 32 | *limb;
    return value;
  }

  friend std::strong_ordering operator<=>(const Natural& a, const Natural& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }

 private:
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

struct Entry {
  std::uint64_t significand;
  int exponent;
  bool exact;
};

// The entry for 10^q by the header's rule: exponent = floor(log2 10^q), significand =
// ceil(10^q * 2^(63 - exponent)).
Entry Recompute(int q) {
  if (q >= 0) {
    Natural power = Natural::Power(10, q);
    const int exponent = power.BitLength() - 1;
    if (exponent <= 63) {
      power.ShiftLeft(63 - exponent);
      return {power.ToUint64(), exponent, true};
    }
    // ceil(x / 2^s) is floor(x / 2^s) plus one if a one bit was dropped.
    const bool lost = power.ShiftRight(exponent - 63);
    if (lost) power.AddOne();
    return {power.ToUint64(), exponent, !lost};
  }
  // 10^q = 1 / 10^-q, and 10^-q is no power of two, so 2^-bits(10^-q) <= 10^q < 2^(1-bits).
  const Natural denominator = Natural::Power(10, -q);
  const int exponent = -denominator.BitLength();
  // ceil(2^k / 10^-q) = floor((2^k - 1) / 10^-q) + 1, dividing by 10 one step at a time.
  Natural quotient = Natural::Power(2, 63 - exponent);
  quotient.SubtractOne();
  for (int i = 0; i < -q; ++i) quotient.DivideBy(10);
  quotient.AddOne();
  return {quotient.ToUint64(), exponent, false};  // 5 never divides a power of two
}

TEST(PowersOfTen, EveryEntryFollowsTheRule) {
  for (int q = kSmallestPower; q <= kLargestPower; ++q) {
    SCOPED_TRACE(testing::Message() << "10^" << q);
    const Entry expected = Recompute(q);
    const CachedPower& entry = PowerOfTen(q);
    EXPECT_EQ(entry.significand, expected.significand);
    EXPECT_EQ(entry.exponent, expected.exponent);
    EXPECT_GE(entry.significand, std::uint64_t{1} << 63);
    // The rounding takes the entries of 0 <= q <= kLargestExactPower as exact, and only those.
    EXPECT_EQ(expected.exact, q >= 0 && q <= kLargestExactPower);
  }
}

// 10^x <= 2^y for any integers x, y, with both sides made whole.
bool PowerOfTenAtMostPowerOfTwo(int x, int y) {
  Natural ten_side = Natural::Power(10, x > 0 ? x : 0);
  Natural two_side = Natural::Power(10, x < 0 ? -x : 0);
  if (y >= 0) {
    two_side.ShiftLeft(y);
  } else {
    ten_side.ShiftLeft(-y);
  }
  return ten_side <= two_side;
}

TEST(PowersOfTen, FloorLog10Pow2IsExactOverItsStatedRange) {
  for (int b = -1000; b <= 1000; ++b) {
    const int k = FloorLog10Pow2(b);
    EXPECT_TRUE(PowerOfTenAtMostPowerOfTwo(k, b)) << "b = " << b;
    EXPECT_FALSE(PowerOfTenAtMostPowerOfTwo(k + 1, b)) << "b = " << b;
  }
}

}  // namespace
