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
// The writer does not edit: it builds the result straight from the digits with four
// overlapping stores of whole words, the same for every exponent but for the numbers below, one
// layout per decimal exponent E. Let P be "d0d1", R the word "d2..d9" and V the word "d0..d7"
// (P, then R but its last two digits), S the separator, and let inserting S at byte k of a word
// move the bytes from k on one up (the top one falls off) and put S at k. The stores, in order,
// and the text each class of exponent ends up with (Z being -E - 1 zeros):
//
//   class                    | V at 0 | R at    | the word with S inserted, at      | text
//   -------------------------+--------+---------+-----------------------------------+-----------
//   1 <= E <= 8              | d0 d1  | 3       | R with S at E - 1, at 2           | d0..dE S
//   d(E+1)..d9 E = 9                    | d0 d1  | 3       | R, nothing inserted, at 2         |
//   d0..d9 E = 0, exponent notation | (over) | 3       | V with S at 1, at 0               | d0 S
//   d1..d9 -5 <= E <= -1            | (over) | 4 - E   | V shifted up -E bytes, S at 1, at 0 | 0 S
//   Z d0..d9
//
// R at 3 puts every digit after d1 one place up, where it goes once the separator is in
// front of it; each later store rewrites the bytes it covers with the same or the final
// characters, and the last digit past the inserted word's reach (d9 at 10, or what follows
// byte 7 for -5 <= E <= 0) comes from R. The fourth store, the suffix, goes last: right after
// the number in exponent notation, past the end at 12 for 0 <= E <= 9 (at most 11 characters),
// and over R's first four characters for E < 0, where the text can fill all 16 bytes.
struct GeneralLayout {
  // Multiplies V before the insertion: 256^(-E) for -5 <= E <= -1, which moves d0 past the
  // bytes of "0" and the zeros (the insertion at 1 then moves it one more, past S); 1 otherwise.
  std::uint64_t lead_factor;
  // '0' in the bytes of the inserted word before d0 other than S's (E < 0; 0 otherwise).
  std::uint64_t zeros;
  // 256^k for an insertion at byte k, 0 when nothing is inserted (E = 9). The bytes below k,
  // which stay, are then separator_factor - 1: all of them when there is no insertion.
  std::uint64_t separator_factor;
  // All ones where R is the word the separator goes into (1 <= E <= 9), 0 where V is.
  std::uint64_t inserts_into_rest;
  // Edit 4: the tightened exponent, "E", a '-' for E < 0 and the magnitude without a leading
  // zero, in the last store; 0 in positional notation, which has none.
  std::uint32_t suffix;
  // All ones for E < 0, where the last store goes over R's first four characters and must
  // write them back; 0 otherwise.
  std::uint32_t keeps_rest;
  // Where R goes and where the word with the separator in it goes.
  std::uint8_t rest_at;
  std::uint8_t inserted_at;
  // By the count of significant digits, 1..10 (edit 2): the length of the text without its
  // sign, and where the suffix's word goes.
  struct Ends {
    std::uint8_t length;
    std::uint8_t suffix_at;
  };
  std::array<Ends, 11> ends;
};
static_assert(sizeof(GeneralLayout) == 64);

inline constexpr std::array<GeneralLayout, kExponents> kGeneralLayouts = [] {
  std::array<GeneralLayout, kExponents> layouts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    GeneralLayout& layout = layouts[ExponentIndex(e)];
    const bool positional = e >= -5 && e <= 9;
    const bool integer_digits_after_d0 = positional && e >= 1;
    const int lead = positional && e < 0 ? -e : 0;  // "0" and the zeros before d0
    layout.lead_factor = std::uint64_t{1} << (8 * lead);
    if (lead > 0) {
      layout.zeros = 0x30u;
      for (int n = 2; n <= lead; ++n) layout.zeros |= std::uint64_t{0x30} << (8 * n);
    }
    if (integer_digits_after_d0) {
      layout.separator_factor = e <= 8 ? std::uint64_t{1} << (8 * (e - 1)) : 0;
      layout.inserts_into_rest = ~std::uint64_t{0};
      layout.inserted_at = 2;
    } else {
      layout.separator_factor = 0x100u;
    }
    layout.rest_at = static_cast<std::uint8_t>(3 + lead);
    int suffix_length = 0;
    if (!positional) {
      const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
      std::uint32_t suffix = 'E';
      suffix_length = 1;
      if (e < 0) suffix |= std::uint32_t{'-'} << (8 * suffix_length++);
      if (magnitude >= 10) suffix |= ('0' + magnitude / 10) << (8 * suffix_length++);
      suffix |= ('0' + magnitude % 10) << (8 * suffix_length++);
      layout.suffix = suffix;
    }
    if (lead > 0) layout.keeps_rest = 0xFFFF'FFFFu;
    // The separator goes after the first `whole` characters of "0", the zeros and d0..d9.
    const int whole = positional && e > 0 ? e + 1 : 1;
    for (int significant = 1; significant <= 10; ++significant) {
      const int through_last = lead + significant;
      const int number = through_last > whole ? through_last + 1 : whole;
      const auto i = static_cast<std::size_t>(significant);
      layout.ends[i].length = static_cast<std::uint8_t>(number + suffix_length);
      layout.ends[i].suffix_at = static_cast<std::uint8_t>(!positional ? number
                                                           : lead > 0  ? layout.rest_at
                                                                       : 12);
    }
  }
  return layouts;
}();

}  // namespace realtext::detail
