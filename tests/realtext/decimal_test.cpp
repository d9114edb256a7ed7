// SPDX-License-Identifier: MIT
// The exact fallback of the decimal rounding, which no single takes in the regular path (its
// window only ever opens for exactly cached powers), so the exhaustive check of the text forms
// never reaches it; here it is held to the exact decimal expansions printf gives.

#include <bit>
#include <compare>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decimal.h"

namespace {

using realtext::detail::CompareWithMidpoint;

struct Split {
  std::uint32_t m = 0;  // 2^23 <= m < 2^24
  int e = 0;            // the value is m * 2^e
  int q = 0;            // 9 - E, E the decimal exponent of the value
  std::uint64_t n = 0;  // the first ten digits of the value
  std::strong_ordering tail = std::strong_ordering::equal;  // the digits after the tenth
                                                            // against 5000...
};

// A positive finite single split the way the rounding sees it, with what its exact decimal
// expansion says about it. glibc's printf writes the exact binary value in as many digits as
// asked; a single has at most 112 significant ones (the smallest subnormal).
Split SplitSingle(std::uint32_t bits) {
  Split s{};
  std::uint32_t m = bits & 0x7F'FFFFu;
  const auto biased = static_cast<int>(bits >> 23);
  int e = biased == 0 ? -149 : biased - 150;
  if (biased != 0) m |= 0x80'0000u;
  while (m < 0x80'0000u) {
    m <<= 1;
    --e;
  }
  s.m = m;
  s.e = e;

  char text[160];
  std::snprintf(text, sizeof text, "%.130e", static_cast<double>(std::bit_cast<float>(bits)));
  const std::string expansion = text;  // "d.ddd...e-45"
  const std::size_t e_at = expansion.find('e');
  s.q = 9 - std::stoi(expansion.substr(e_at + 1));
  std::string digits(1, expansion[0]);
  digits.append(expansion, 2, e_at - 2);
  s.n = std::stoull(digits.substr(0, 10));
  const std::string tail = digits.substr(10);
  std::string half(tail.size(), '0');
  half[0] = '5';
  s.tail = tail <=> half;
  return s;
}

TEST(CompareWithMidpoint, AgreesWithTheExactExpansion) {
  // Every 1000003rd positive finite pattern, so all binades and both kinds of cached power,
  // then ties and the extremes.
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t bits = 1; bits <= 0x7F7F'FFFFu; bits += 1'000'003) patterns.push_back(bits);
  patterns.push_back(std::bit_cast<std::uint32_t>(0x1p-15f));       // 3.0517578125E-05, a tie
  patterns.push_back(std::bit_cast<std::uint32_t>(100000.03125f));  // a tie
  patterns.push_back(0x0000'0001u);                                 // the smallest subnormal
  patterns.push_back(0x7F7F'FFFFu);                                 // the largest finite

  int ties = 0;
  for (const std::uint32_t bits : patterns) {
    const Split s = SplitSingle(bits);
    SCOPED_TRACE(testing::Message() << "bits 0x" << std::hex << bits);
    EXPECT_EQ(CompareWithMidpoint(s.m, s.e, s.q, s.n), s.tail);
    // The value lies between n and n + 1, so above n - 1/2 and below n + 3/2.
    EXPECT_EQ(CompareWithMidpoint(s.m, s.e, s.q, s.n - 1), std::strong_ordering::greater);
    EXPECT_EQ(CompareWithMidpoint(s.m, s.e, s.q, s.n + 1), std::strong_ordering::less);
    if (std::is_eq(s.tail)) ++ties;
  }
  EXPECT_GE(ties, 2);  // the two above at least; else the equal case went untested
}

}  // namespace
