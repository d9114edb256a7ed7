// The tables of characters that the two text forms are assembled from, kept apart from the
// writers (text_forms.cpp). Each is made at compile time by the code right below it, from
// nothing but the layout of the forms; none is typed in.
//
// Several characters are kept as one word whose lowest byte goes first in memory; both targets
// are little-endian, which the writers check.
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
    const std::uint64_t sign = e < 0 ? '-' : '+';
    texts[ExponentIndex(e)] = std::uint64_t{'E'} << 32 | sign << 40 |
                              ('0' + magnitude / 10) << 48 | ('0' + magnitude % 10) << 56;
  }
  return texts;
}();

// The mask of the first n bytes of a 16-byte word, n = 0..16.
inline constexpr std::array<Uint128, 17> kFirstBytes = [] {
  std::array<Uint128, 17> masks{};
  for (std::size_t n = 1; n <= 16; ++n) masks[n] = masks[n - 1] | Uint128{0xFF} << (8 * (n - 1));
  return masks;
}();

// Every notation of the general form shows a window of "00000d0d1...d9" with a separator put
// in: positional notation (-5 <= E <= 9) from d0 for E >= 0 and from -E places before it for
// E < 0 ("0" and -E - 1 zeros), exponent notation from d0 with a suffix. The separator goes
// after the first `whole` characters of the window, and stays only if a significant digit
// follows.
struct GeneralLayout {
  Uint128 before_separator;     // the mask of the window's first `whole` bytes
  Uint128 separator;            // the mask of the byte just after them
  std::uint64_t zeros;          // the window's bytes before d0: '0' in each, the rest 0
  std::uint32_t suffix;         // "E", a minus for E < 0, no leading zero; 0 in positional
  std::uint8_t suffix_length;   // notation
  std::uint8_t shift;           // 8 times the count of the window's bytes before d0
  std::uint8_t whole;
  std::int8_t fraction_offset;  // digits after `whole` up to the last significant, less the
                                // count of significant digits
};

inline constexpr std::array<GeneralLayout, kExponents> kGeneralLayouts = [] {
  std::array<GeneralLayout, kExponents> layouts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    GeneralLayout& layout = layouts[ExponentIndex(e)];
    const bool positional = e >= -5 && e <= 9;
    const int lead = positional && e < 0 ? -e : 0;
    const int whole = positional && e > 0 ? e + 1 : 1;
    layout.before_separator = kFirstBytes[static_cast<std::size_t>(whole)];
    layout.separator = kFirstBytes[static_cast<std::size_t>(whole + 1)] & ~layout.before_separator;
    layout.zeros = 0x3030'3030'3030'3030u & ((std::uint64_t{1} << (8 * lead)) - 1);
    layout.shift = static_cast<std::uint8_t>(8 * lead);
    layout.whole = static_cast<std::uint8_t>(whole);
    layout.fraction_offset = static_cast<std::int8_t>(lead - whole);
    if (!positional) {
      const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
      std::uint32_t suffix = 'E';
      int length = 1;
      if (e < 0) suffix |= std::uint32_t{'-'} << (8 * length++);
      if (magnitude >= 10) suffix |= ('0' + magnitude / 10) << (8 * length++);
      suffix |= ('0' + magnitude % 10) << (8 * length++);
      layout.suffix = suffix;
      layout.suffix_length = static_cast<std::uint8_t>(length);
    }
  }
  return layouts;
}();

}  // namespace realtext::detail
