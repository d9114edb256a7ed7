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

// The general form, as edits of the default form " d0.d1d2d3d4d5d6d7d8d9E+XX":
//   1. the sign column goes for a positive value and stays '-' for a negative one;
//   2. trailing zeros of d1..d9 go, and the separator with them when no digit follows it;
//   3. for -5 <= E <= 9 (positional notation) the exponent goes and the separator moves: E
//      places to the right for E >= 0 ("2.000000000E+02" -> "200"), and for E < 0 the number
//      is preceded by "0", the separator and -E - 1 zeros ("3.051757812E-05" ->
//      "0.00003051757812");
//   4. otherwise (exponent notation) the exponent is tightened: no '+', no leading zero of its
//      magnitude ("E+20" -> "E20", "E-06" -> "E-6").
// The writer does not edit: it builds the result straight from the digits, the same for every
// exponent but for the few numbers below, one layout per decimal exponent E.
//
// The characters come from a window of bytes: the zeros that positional notation puts before
// d0 (the "0" and the -E - 1 zeros for E < 0, none otherwise), then d0..d9. In every layout
// the text is the window cut after its first `whole` bytes, where the separator goes (after
// d0..dE in positional notation with E >= 0, after the first byte otherwise), then the suffix
// (exponent notation only), and it ends after the last significant digit, or after the whole
// part when no significant digit is past it.
struct GeneralLayout {
  // The masks that cut the window: its first `whole` bytes, which stay where they are, and the
  // rest, which move one byte up to leave room for the separator.
  Uint128 before_separator;
  Uint128 after_separator;
  // What goes before d0: '0' in each of the window's bytes before d0 and 0 elsewhere, so that
  // or-ing it into the digits fills them in (edit 3 with E < 0; 0 for every other exponent).
  std::uint64_t zeros;
  // Edit 4: the tightened exponent, "E", a '-' for E < 0 and the magnitude without a leading
  // zero, in a word written after the number; 0 in positional notation, which has none.
  std::uint32_t suffix;
  // In positional notation the suffix's word is written over the number's own characters
  // 12..15 and must give them back: all ones there, so the word is those characters; 0 in
  // exponent notation, where the word is the suffix alone.
  std::uint32_t keeps_number;
  // 256 to the power of the count of the window's bytes before d0: multiplying by it moves the
  // digits (d0 d1, and d2..d9 with another 2^16) past those bytes without a variable shift.
  std::uint64_t lead_factor;
  // How many of the window's bytes go before the separator.
  std::uint8_t whole;
  // By the count of significant digits, 1..10 (edit 2): the length of the text without its
  // sign, and where the suffix's word goes (right after the number in exponent notation, at 12
  // in positional notation).
  std::array<std::uint8_t, 11> length;
  std::array<std::uint8_t, 11> suffix_at;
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
