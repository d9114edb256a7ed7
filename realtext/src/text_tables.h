// SPDX-License-Identifier: MIT
// The tables of characters that the two text forms are assembled from, kept apart from the
// writers (text_forms.cpp). Each is made at compile time by the code right below it, from
// nothing but the layout of the forms; none is typed in.
//
// Several characters are kept as one word, the first of them in its lowest byte; the writers
// store such a word so that that byte goes first in memory on either byte order.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "decimal.h"

namespace realtext::detail {

inline constexpr std::size_t kExponents = kLargestDecimalExponent - kSmallestDecimalExponent + 1;

constexpr std::size_t ExponentIndex(int exponent) {
  return static_cast<std::size_t>(exponent - kSmallestDecimalExponent);
}

// The general form counts its significant digits with one bit scan of a word made from the
// digits d1..d9 (the scan word). d2..d9's values, one per byte with d2 in the lowest, go up
// three bits, so that d9 (below 16) still fits; below them goes d1's mark, 2 if d1 is nonzero
// and 1 if not, so that the word is never zero. Its highest set bit is then 0 when d1..d9 are
// all zero, 1 when d1 is the last nonzero digit, and 8k + 3..8k + 6 when d(k+2) is; the other
// places never come up. A multiply and an add, where a shift and an OR would be, so that g++
// makes one LEA of it.
constexpr std::uint32_t D1Mark(std::uint32_t d1) { return d1 != 0 ? 2 : 1; }
constexpr std::uint64_t ScanWord(std::uint64_t d2_to_d9_values, std::uint32_t d1_mark) {
  return d2_to_d9_values * 8 + d1_mark;
}
// The count of significant digits, d0 included, whose scan word's highest set bit is `place`.
constexpr int SignificantDigitsAt(std::size_t place) {
  return place == 0 ? 1 : place < 3 ? 2 : static_cast<int>(place + 5) / 8 + 2;
}

// The two tied over every count of significant digits, with the least and the greatest digit.
constexpr bool ScanWordsDecode() {
  for (int significant = 1; significant <= 10; ++significant) {
    for (const std::uint64_t digit : {std::uint64_t{1}, std::uint64_t{9}}) {
      for (const bool d1_zero : {false, true}) {
        if (d1_zero && significant <= 2) continue;  // d1 is the last significant digit there
        std::uint64_t values = 0;                   // d(significant - 1) is the last nonzero one
        for (int d = 2; d < significant; ++d) values |= digit << (8 * (d - 2));
        const std::uint32_t mark = D1Mark(significant >= 2 && !d1_zero ? 1 : 0);
        const std::uint64_t word = ScanWord(values, mark);
        if (SignificantDigitsAt(static_cast<std::size_t>(63 - std::countl_zero(word))) !=
            significant) {
          return false;
        }
      }
    }
  }
  return true;
}
static_assert(ScanWordsDecode());

// By the leading digits d0 d1 = 00..99: the start of the general form's front word, "d0d1" and
// '0' in the six bytes above, to which d2..d7's values are added; and d1's mark in the scan
// word. The two side by side in one table, so that one base reaches both.
struct DigitPairs {
  std::array<std::uint64_t, 100> fronts;
  std::array<std::uint8_t, 100> d1_marks;
};

inline constexpr DigitPairs kDigitPairs = [] {
  DigitPairs pairs{};
  for (std::uint32_t i = 0; i < 100; ++i) {
    pairs.fronts[i] = ('0' + i / 10) | ('0' + i % 10) << 8 | 0x3030'3030'3030'0000u;
    pairs.d1_marks[i] = static_cast<std::uint8_t>(D1Mark(i % 10));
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

// The general form is defined by six edit steps of the default form
// " d0.d1d2d3d4d5d6d7d8d9E+XX", numbered here as the reference (tools/reference) does them:
//   1. the leading spaces go (the sign column of a positive value);
//   2. a text with no '.' (infinities, NaN) stays as it is;
//   3. the '.' becomes the separator;
//   4. the exponent E is read;
//   5. for -5 <= E <= 9, positional notation: the exponent goes and the separator moves E
//      places to the right for E >= 0 ("2.000000000E+02" -> "200"), and for E < 0 the number is
//      preceded by "0", the separator and -E - 1 zeros ("3.051757812E-05" ->
//      "0.00003051757812"); trailing zeros of the fraction go, and the separator with them when
//      no digit follows it;
//   6. otherwise, exponent notation tightened: trailing zeros of d1..d9 go (and the separator
//      when none is left), and the exponent loses its '+' and the leading zero of its magnitude
//      ("E+20" -> "E20", "E-06" -> "E-6").
// The writer (text_forms.cpp) does not edit: it builds the result straight from the digits with
// four overlapping stores, the same for every exponent but for the numbers below, one layout per
// decimal exponent E. Let V be the word "d0..d7" and R the word "d2..d9". In order: R at
// rest_at; the front word at 0, V + (V & moving) * move_factor + zeros, V with some of its bytes
// moved up; the separator alone at separator_at; and the suffix's word at the place the count of
// significant digits gives. Each later store rewrites the bytes it shares with the ones before
// with the same or the final characters, and the text is the first `length` bytes:
//
//   class                     | R at  | front word                     | separator at
//   --------------------------+-------+--------------------------------+-------------
//   E = 0, exponent notation  | 3     | d0 _ d1..d6                    | 1
//   1 <= E <= 6               | 3     | d0..dE _ d(E+1)..d6            | E + 1
//   E = 7                     | 3     | V                              | 8
//   E = 8, 9                  | 2     | V                              | E + 1
//   -5 <= E <= -1             | 3 - E | "0" _ (-E - 1 zeros) d0 d1 ... | 1
//
// One example of each class, the buffer after each store ('_' a byte not yet written or not
// part of the text):
//   1e20, E = 20:       "___00000020" "1_000000020" "1.000000020" "1.00000002E20", length 13
//   123.456, E = 2:     "___34560013" "123_4560013" "123.4560013", then zeros at 12, length 11
//   12345678, E = 7:    "___34567800" "12345678800" "12345678.00", then zeros at 12, length 8
//   1e8, E = 8:         "__00000000"  "1000000000"  "100000000.", then "0" (d9) at 10, length 9
//   0.0001, E = -5:     "________99999747" "0_00009999999747" "0.00009999999747", then R's last
//                       four bytes again at 12, length 16
//
// R at 3 puts every digit after d1 one place up, where it goes once the separator is in front
// of it, and the front word puts the digits before the separator back in place; for E = 8 and
// 9, with more whole digits than the front word holds, R goes at 2, in place for the whole
// digits. Only the front word is computed per exponent, and with no branch: for the moved bytes
// it is V's byte shifted up one place (factor 255, each moved byte counted 256 times less once),
// for E < 0 all of V shifted up -E + 1 places, and for E >= 7 V itself. V is d2..d7's values
// shifted up two bytes, added to the start of the word for d0 d1 (kDigitPairs), which has
// "d0d1" and the '0' of every byte above. The separator goes after it, so the front word needs
// no room made for it but a byte the separator overwrites.
//
// The suffix's word goes last and is the suffix ORed with four bytes of R picked by a multiply,
// the high word of R * rest_factor: right after the number with no bytes of R in exponent
// notation; for E = 8 at 10 with d9 (R shifted down seven bytes), the one digit that R at 2
// leaves out; for E < 0, where the text can fill all 16 bytes, over the last four bytes of R,
// rewriting them; and past the end at 12, zeros, for the other positional exponents (at most 11
// characters). No store goes past kMaxGeneralFormLength, counting the sign before the number.
//
// alignas(256): the layout's 166 bytes padded to 256 make the index by exponent a shift rather
// than a multiply, and start every layout on a cache line, its lengths filling two lines and its
// words the third.
struct alignas(256) GeneralLayout {
  // By the scan word's highest set bit b (ScanWord, SignificantDigitsAt), the trailing zeros of
  // steps 5 and 6: the length of the text without its sign, and where the suffix's word goes.
  // The entry for place b is at 63 - b, the count of leading zeros that LZCNT gives.
  struct Ends {
    std::uint8_t length;
    std::uint8_t suffix_at;
  };
  std::array<Ends, 64> ends;
  // The bytes of V that the front word moves up (see above), and what they are multiplied by
  // before they are added back to V.
  std::uint64_t moving;
  std::uint64_t move_factor;
  // '0' in the bytes of the front word before d0 other than the separator's (E < 0; 0
  // otherwise).
  std::uint64_t zeros;
  // 256^(8 - n) to put R's bytes from n on in the suffix's word: 2^32 (its last four bytes) for
  // E < 0, 2^8 (d9) for E = 8, and 0, none, otherwise.
  std::uint64_t rest_factor;
  // Step 6: the tightened exponent, "E", a '-' for E < 0 and the magnitude without a leading
  // zero, in the last store; 0 in positional notation, which has none.
  std::uint32_t suffix;
  std::uint8_t rest_at;
  std::uint8_t separator_at;
};

inline constexpr std::array<GeneralLayout, kExponents> kGeneralLayouts = [] {
  std::array<GeneralLayout, kExponents> layouts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    GeneralLayout& layout = layouts[ExponentIndex(e)];
    const bool positional = e >= -5 && e <= 9;
    const int lead = positional && e < 0 ? -e : 0;  // "0" and the zeros before d0
    // The separator goes after the first `whole` characters of "0", the zeros and d0..d9.
    const int whole = positional && e > 0 ? e + 1 : 1;
    if (lead > 0) {
      layout.moving = ~std::uint64_t{0};
      layout.move_factor = (std::uint64_t{1} << (8 * (lead + 1))) - 1;
      layout.zeros = 0x30u;
      for (int n = 2; n <= lead; ++n) layout.zeros |= std::uint64_t{0x30} << (8 * n);
    } else if (whole < 8) {
      layout.moving = ~((std::uint64_t{1} << (8 * whole)) - 1);
      layout.move_factor = 255;
    }
    layout.rest_at = static_cast<std::uint8_t>(whole >= 9 ? 2 : 3 + lead);
    int suffix_at = 12;
    if (lead > 0) {
      layout.rest_factor = std::uint64_t{1} << 32;
      suffix_at = layout.rest_at + 4;
    } else if (whole == 9) {
      layout.rest_factor = std::uint64_t{1} << 8;
      suffix_at = 10;
    }
    layout.separator_at = static_cast<std::uint8_t>(lead > 0 ? 1 : whole);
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
    for (std::size_t place = 0; place < layout.ends.size(); ++place) {
      const int significant = SignificantDigitsAt(place);
      const int through_last = lead + significant;
      const int number = through_last > whole ? through_last + 1 : whole;
      GeneralLayout::Ends& ends = layout.ends[63 - place];
      ends.length = static_cast<std::uint8_t>(number + suffix_length);
      ends.suffix_at = static_cast<std::uint8_t>(positional ? suffix_at : number);
    }
  }
  return layouts;
}();

}  // namespace realtext::detail
