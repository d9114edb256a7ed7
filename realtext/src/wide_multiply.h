// SPDX-License-Identifier: MIT
// The 128-bit product of two 64-bit words, the one wide operation the text forms need. Where
// the compiler has a 128-bit integer (GCC and Clang on 64-bit targets) it is one multiply
// instruction; elsewhere (32-bit targets) it is four 32 x 32 -> 64 multiplies of the halves.
// REALTEXT_PORTABLE_MULTIPLY, the build option of the same name, takes the second way on any
// target, so that it is tested where the first is the one in use.
#pragma once

#include <cstdint>

namespace realtext::detail {

struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b from the 32-bit halves: a = a1 * 2^32 + a0, b likewise. The middle sum
// (a0 * b0 >> 32) + low half of a1 * b0 + low half of a0 * b1 is below 3 * 2^32, so a 64-bit
// word holds it, and its own high half is the carry into the high word.
constexpr Product128 PortableMultiply(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kLowHalf = 0xFFFF'FFFFu;
  const std::uint64_t a0 = a & kLowHalf;
  const std::uint64_t a1 = a >> 32;
  const std::uint64_t b0 = b & kLowHalf;
  const std::uint64_t b1 = b >> 32;
  const std::uint64_t low_low = a0 * b0;
  const std::uint64_t high_low = a1 * b0;
  const std::uint64_t low_high = a0 * b1;
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLowHalf) + (low_high & kLowHalf);
  return {.high = a1 * b1 + (high_low >> 32) + (low_high >> 32) + (middle >> 32),
          .low = (middle << 32) | (low_low & kLowHalf)};
}

#if defined(__SIZEOF_INT128__) && !defined(REALTEXT_PORTABLE_MULTIPLY)
inline constexpr bool kNativeMultiply = true;

constexpr Product128 Multiply(std::uint64_t a, std::uint64_t b) {
  // __extension__ says the non-standard type is meant, which -Wpedantic would otherwise reject.
  __extension__ using Uint128 = unsigned __int128;
  const Uint128 product = Uint128{a} * b;
  return {.high = static_cast<std::uint64_t>(product >> 64),
          .low = static_cast<std::uint64_t>(product)};
}
#else
inline constexpr bool kNativeMultiply = false;

constexpr Product128 Multiply(std::uint64_t a, std::uint64_t b) { return PortableMultiply(a, b); }
#endif

constexpr bool MultipliesTo(std::uint64_t a, std::uint64_t b, std::uint64_t high,
                            std::uint64_t low) {
  const Product128 product = PortableMultiply(a, b);
  return product.high == high && product.low == low;
}
// Each carry out of the middle sum, and the largest product, (2^64 - 1)^2 = 2^128 - 2^65 + 1.
static_assert(MultipliesTo(~std::uint64_t{0}, ~std::uint64_t{0}, ~std::uint64_t{0} - 1, 1));
static_assert(MultipliesTo(0xFFFF'FFFFu, 0xFFFF'FFFF'0000'0000u, 0xFFFF'FFFEu,
                           0x0000'0001'0000'0000u));
static_assert(MultipliesTo(0x1'0000'0001u, 0x1'0000'0001u, 1, 0x2'0000'0001u));

}  // namespace realtext::detail
