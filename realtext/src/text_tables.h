// SPDX-License-Identifier: MIT
// The tables of characters that the two text forms are assembled from, kept apart from the
// writers (text_forms.cpp). Each is made at compile time by the code right below it, from
// nothing but the layout of the forms; none is typed in.
//
// Several characters are kept as one word, the first of them in its lowest byte; the writers
// store such a word so that that byte goes first in memory on either byte order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "decimal.h"

namespace realtext::detail {

inline constexpr std::size_t kExponents = kLargestDecimalExponent - kSmallestDecimalExponent + 1;

constexpr std::size_t ExponentIndex(int exponent) {
  return static_cast<std::size_t>(exponent - kSmallestDecimalExponent);
}

// "00" "01" ... "99", the tens digit in the low byte.
inline constexpr std::array<std::uint16_t, 100> kDigitPairs = [] {
  std::array<std::uint16_t, 100> pairs{};
  for (std::uint32_t i = 0; i < 100; ++i) {
    pairs[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
  }
  return pairs;
}();

// Characters 1..3 of the default form for its leading digits d0 d1 = 00..99: "d0.d1" in bytes
// 1..3, with byte 0 left for the sign.
inline constexpr std::array<std::uint32_t, 100> kDefaultLeads = [] {
  std::array<std::uint32_t, 100> leads{};
  for (std::uint32_t i = 0; i < 100; ++i) {
    leads[i] = ('0' + i / 10) << 8 | std::uint32_t{'.'} << 16 | ('0' + i % 10) << 24;
  }
  return leads;
}();

// Characters 8..15 of the default form, for each exponent: its four last characters, "E+02",
// "E-45", in bytes 4..7, with bytes 0..3 left for the digits d6..d9.
inline constexpr std::array<std::uint64_t, kExponents> kDefaultExponentTexts = [] {
  std::array<std::uint64_t, kExponents> texts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    const auto magnitude = static_cast<std::uint64_t>(e < 0 ? -e : e);
    const std::uint64_t sign = e < 0 ? std::uint64_t{'-'} : std::uint64_t{'+'};
    texts[ExponentIndex(e)] = std::uint64_t{'E'} << 32 | sign << 40 | ('0' + magnitude / 10) << 48 |
                              ('0' + magnitude % 10) << 56;
  }
  return texts;
}();

// Every notation of the general form shows a window of "00000d0d1...d9" with a separator put
// in: positional notation (-5 <= E <= 9) from d0 for E >= 0 and from -E places before it for
// E < 0 ("0" and -E - 1 zeros), exponent notation from d0 with a suffix. The separator goes
// after the first `whole` characters of the window, and stays only if a significant digit
// follows. All that depends on the count of significant digits, 1..10, is in the two arrays
// indexed by it.
struct GeneralLayout {
  Uint128 before_separator;  // the mask of the window's first `whole` bytes
  Uint128 after_separator;   // and of the rest
  std::uint64_t zeros;       // the window's bytes before d0: '0' in each, the rest 0
  std::uint32_t suffix;      // "E", a minus for E < 0, no leading zero; 0 in positional notation
  // All ones in positional notation, where the suffix's word is the number's own characters
  // 12..15, written over themselves; 0 in exponent notation.
  std::uint32_t keeps_number;
  // 256 to the count of the window's bytes before d0: multiplying by it, and by it times 2^16,
  // moves d0 d1 and d2..d9 to their places.
  std::uint64_t lead_factor;
  std::uint8_t whole;
  std::array<std::uint8_t, 11> length;     // of the whole text, by the count of significant digits
  std::array<std::uint8_t, 11> suffix_at;  // where the suffix's word goes, likewise
};
static_assert(sizeof(GeneralLayout) == 80);

inline constexpr std::array<GeneralLayout, kExponents> kGeneralLayouts = [] {
  std::array<GeneralLayout, kExponents> layouts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    GeneralLayout& layout = layouts[ExponentIndex(e)];
    const bool positional = e >= -5 && e <= 9;
    const int lead = positional && e < 0 ? -e : 0;
    const int whole = positional && e > 0 ? e + 1 : 1;
    for (int n = 0; n < whole; ++n) layout.before_separator |= Uint128{0xFF} << (8 * n);
    layout.after_separator = ~layout.before_separator;
    layout.zeros = 0x3030'3030'3030'3030u & ((std::uint64_t{1} << (8 * lead)) - 1);
    layout.lead_factor = std::uint64_t{1} << (8 * lead);
    layout.whole = static_cast<std::uint8_t>(whole);
    int suffix_length = 0;
    if (positional) {
      layout.keeps_number = 0xFFFF'FFFFu;
    } else {
      const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
      std::uint32_t suffix = 'E';
      suffix_length = 1;
      if (e < 0) suffix |= std::uint32_t{'-'} << (8 * suffix_length++);
      if (magnitude >= 10) suffix |= ('0' + magnitude / 10) << (8 * suffix_length++);
      suffix |= ('0' + magnitude % 10) << (8 * suffix_length++);
      layout.suffix = suffix;
    }
    for (int significant = 1; significant <= 10; ++significant) {
      // The window's characters up to the last significant digit; past `whole` they need the
      // separator.
      const int through_last = lead + significant;
      const int number = through_last > whole ? through_last + 1 : whole;
      const auto i = static_cast<std::size_t>(significant);
      layout.length[i] = static_cast<std::uint8_t>(number + suffix_length);
      layout.suffix_at[i] = static_cast<std::uint8_t>(positional ? 12 : number);
    }
  }
  return layouts;
}();

}  // namespace realtext::detail
