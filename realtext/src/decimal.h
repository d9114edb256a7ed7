// The one decimal rounding that both text forms are built from.
#pragma once

#include <array>
#include <cstdint>

namespace realtext::detail {

struct Decimal {
  enum class Kind : std::uint8_t { Finite, Infinite, NaN };
  Kind kind = Kind::Finite;
  bool negative = false;          // the sign bit, so negative zero counts as negative
  std::array<char, 10> digits{};  // d0..d9 as ASCII; d0 is '1'..'9' unless the value is zero
  int exponent = 0;               // E in d0.d1...d9 x 10^E; -45..38 for every finite single
};

// Rounds the exact value of a binary32 bit pattern to ten significant digits, touching no
// floating-point state.
Decimal RoundToTenDigits(std::uint32_t bits);

}  // namespace realtext::detail
