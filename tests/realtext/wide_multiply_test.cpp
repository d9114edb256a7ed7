// SPDX-License-Identifier: MIT
// The multiply from 32-bit halves, which 32-bit targets take for every text, held to the
// compiler's 128-bit product where there is one, and to the low word a plain 64-bit multiply
// gives everywhere.

#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "wide_multiply.h"

namespace {

using realtext::detail::PortableMultiply;
using realtext::detail::Product128;

// Operands that make the halves' sums carry, or nearly: all ones, one half all ones, single
// high bits, the operands the writers pass (a 35-bit m << sh by a 64-bit power, a 64-bit word
// of digits by 2^32 or 2^8), then random words.
std::vector<std::uint64_t> Operands() {
  std::vector<std::uint64_t> operands = {0,
                                         1,
                                         0xFFFF'FFFFu,
                                         0x1'0000'0000u,
                                         0xFFFF'FFFF'0000'0000u,
                                         0x8000'0000'0000'0000u,
                                         0x8000'0000'8000'0000u,
                                         ~std::uint64_t{0},
                                         ~std::uint64_t{0} - 1,
                                         0x7'FFFF'FFFFu,
                                         0xDE0B'6B3A'7640'0000u,  // 10^18
                                         0x3939'3939'3939'3939u};
  std::mt19937_64 random(17);
  for (int i = 0; i < 200; ++i) operands.push_back(random());
  return operands;
}

TEST(WideMultiply, FromHalvesGivesTheWholeProduct) {
  int differ = 0;
  for (const std::uint64_t a : Operands()) {
    for (const std::uint64_t b : Operands()) {
      const Product128 product = PortableMultiply(a, b);
      bool same = product.low == a * b;
#if defined(__SIZEOF_INT128__)
      __extension__ using Uint128 = unsigned __int128;
      const Uint128 native = Uint128{a} * b;
      same = same && product.high == static_cast<std::uint64_t>(native >> 64);
#endif
      // Without the compiler's product, the high word is held to the other order of operands
      // here, and to the reference through the texts in the sample tests.
      const Product128 swapped = PortableMultiply(b, a);
      same = same && swapped.high == product.high && swapped.low == product.low;
      if (!same && ++differ <= 10) {
        ADD_FAILURE() << std::hex << "0x" << a << " * 0x" << b << ": high 0x" << product.high
                      << ", low 0x" << product.low;
      }
    }
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
