// SPDX-License-Identifier: MIT
// The bulk writers' SIMD kernel, written once over the compilers' vector types and compiled
// once per instruction set (bulk_avx2.cpp, bulk_avx512.cpp), each file with its own target
// flags. An instruction set is a tag type `Isa` giving the lane count, the vector types and the
// few operations the generic vector code cannot express (the table lookups, conversions,
// roundings, fused multiply-adds, 16-bit multiplies, shuffles and lane masks). Everything here
// is in an unnamed namespace, so each kernel's file has its own copy, compiled for its set,
// and no code compiled for one set can be taken by the linker for another: not the templates,
// not the plain functions (at -O0 otherwise weak symbols in both files), not the tables.
//
// A block of values goes through 32-bit lanes for what its bits decide (the binade's decimal
// exponent k by a multiply and a shift, the sign), then through doubles for the scaling: each
// value times 10^(9 - E) for E = k + 1, or ten times that where the product falls below 10^9
// (then E = k), as a product and its exact error by a fused multiply-add, rounds to ten
// digits, which multiplies by rounded-up reciprocals split into d0d1, d2..d5 and d6..d9. Those and
// the exponent's word go as 16-bit words into two rounds of multiply-high digit splitting, which
// leave each value's sixteen bytes in a 128-bit lane of their own, where one byte shuffle and one
// add make the text. What the vector code leaves to the scalar writers, lane by lane: zeros,
// subnormals, infinities and NaNs (a biased exponent of 0 or 255), products within 2^-17 of a half
// with an inexact power (about one in 2^15; the exact ties, some one value in 200, are rounded
// here), and the single value whose rounding carries into a new decade.
#pragma once

#include <immintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "binades.h"
#include "decimal.h"
#include "realtext/writers.h"
#include "text_tables.h"

namespace realtext::detail::simd {
namespace {

// The general form as a byte shuffle. Each lane's ten digits and the characters around them go
// into one 16-byte source:
//   bytes 0..9  d0..d9
//   byte 10     the separator
//   byte 11     '0'
//   bytes 12..15 'E', '-', the exponent's tens and ones
// and the text is that source shuffled by a control of 16 source indices, cut to its length.
// The control depends on the exponent in positional notation (where the separator and leading
// zeros go), in exponent notation on the count of significant digits and on which of the
// suffix's characters show, and on the sign: a negative value's control is the positive one's
// moved up a byte behind the source's '-'. That drops the last of the 16 bytes, which only the
// longest text uses: "-0.0000" and ten digits, 17 characters, whose last digit the emit stores
// after the 16 bytes (StoreGeneral).
namespace source {
inline constexpr std::uint8_t kSeparator = 10;
inline constexpr std::uint8_t kZero = 11;
inline constexpr std::uint8_t kE = 12;
inline constexpr std::uint8_t kMinus = 13;
inline constexpr std::uint8_t kTens = 14;
inline constexpr std::uint8_t kOnes = 15;
}  // namespace source

inline constexpr int kPositionalFirst = -5;
inline constexpr int kPositionalLast = 9;
inline constexpr std::size_t kPositionalControls = kPositionalLast - kPositionalFirst + 1;

// Exponent notation's suffixes: "E-dd" for E <= -10, "E-d" for -9..-6, "Edd" for E >= 10.
inline constexpr std::size_t kSuffixKinds = 3;
constexpr std::size_t SuffixKind(int exponent) {
  return exponent <= -10 ? 0 : exponent < 0 ? 1 : 2;
}

inline constexpr std::size_t kControls = kPositionalControls + kSuffixKinds * 10;
inline constexpr std::size_t kSigns = 2;

// For each sign, exponent and count of significant digits s (1..10): which control (as twice
// its index, so that the address of its 16 bytes is one scaled index), and the length of the
// text. The counts are found as 16 - s, the leading zeros of a 32-bit word
// whose highest set bit is s - 1 + 16 (see CountOf), and the picks are laid out by that count, so
// that it indexes them as it is: 16 an exponent, 6..15 used. The rows of 16 go by the rounding's
// word of exponent and sign (BlockDigits::meta), the sign in its bit 8, so that a row is that
// word times 16: the rows of each sign are 256 apart, of which the exponents use 84.
struct GeneralPick {
  std::uint8_t control;
  std::uint8_t length;
};
inline constexpr std::size_t kPicksPerExponent = 16;
inline constexpr std::size_t kSignStride = 256;
static_assert(kExponents <= kSignStride && kSignStride == 1u << 8);  // the sign's bit in meta

// Plain arrays, read without calling anything: see the top of the file.
struct alignas(64) GeneralTables {
  std::uint8_t controls[kSigns * kControls][16];
  GeneralPick picks[kSigns * kSignStride * kPicksPerExponent];
};

// The first pick of a value's sign and exponent, as the emit finds it.
constexpr std::size_t PickRow(bool negative, int exponent) {
  return ((negative ? kSignStride : 0) + ExponentIndex(exponent)) * kPicksPerExponent;
}

inline constexpr GeneralTables kGeneralTables = [] {
  GeneralTables tables{};
  for (int e = kPositionalFirst; e <= kPositionalLast; ++e) {
    std::uint8_t* c = tables.controls[e - kPositionalFirst];
    std::size_t at = 0;
    if (e >= 0) {
      for (int d = 0; d <= e; ++d) c[at++] = static_cast<std::uint8_t>(d);
      c[at++] = source::kSeparator;
      for (int d = e + 1; d <= 9; ++d) c[at++] = static_cast<std::uint8_t>(d);
    } else {
      c[at++] = source::kZero;
      c[at++] = source::kSeparator;
      for (int z = 0; z < -e - 1; ++z) c[at++] = source::kZero;
      for (int d = 0; d <= 9; ++d) c[at++] = static_cast<std::uint8_t>(d);
    }
  }
  for (std::size_t kind = 0; kind < kSuffixKinds; ++kind) {
    for (int significant = 1; significant <= 10; ++significant) {
      std::uint8_t* c = tables.controls[kPositionalControls + kind * 10 +
                                        static_cast<std::size_t>(significant - 1)];
      std::size_t at = 0;
      c[at++] = 0;
      if (significant > 1) {
        c[at++] = source::kSeparator;
        for (int d = 1; d < significant; ++d) c[at++] = static_cast<std::uint8_t>(d);
      }
      c[at++] = source::kE;
      if (kind != 2) c[at++] = source::kMinus;
      if (kind != 1) c[at++] = source::kTens;
      c[at++] = source::kOnes;
    }
  }
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    for (int significant = 1; significant <= 10; ++significant) {
      const std::size_t count = kPicksPerExponent - static_cast<std::size_t>(significant);
      GeneralPick& pick = tables.picks[PickRow(false, e) + count];
      int length = 0;
      if (e >= kPositionalFirst && e <= kPositionalLast) {
        pick.control = static_cast<std::uint8_t>(e - kPositionalFirst);
        const int whole = e >= 0 ? e + 1 : 1;
        const int through_last = (e >= 0 ? 0 : -e) + significant;
        length = through_last > whole ? through_last + 1 : whole;
      } else {
        const std::size_t kind = SuffixKind(e);
        pick.control = static_cast<std::uint8_t>(kPositionalControls + kind * 10 +
                                                 static_cast<std::size_t>(significant - 1));
        length = (significant > 1 ? significant + 1 : 1) + (kind == 0 ? 4 : 3);
      }
      pick.control = static_cast<std::uint8_t>(pick.control * 2);
      pick.length = static_cast<std::uint8_t>(length);
      GeneralPick& negative = tables.picks[PickRow(true, e) + count];
      negative.control = static_cast<std::uint8_t>(pick.control + kControls * 2);
      negative.length = static_cast<std::uint8_t>(length + 1);
    }
  }
  for (std::size_t c = 0; c < kControls; ++c) {
    std::uint8_t* negative = tables.controls[kControls + c];
    negative[0] = source::kMinus;
    for (std::size_t at = 1; at < 16; ++at) negative[at] = tables.controls[c][at - 1];
  }
  return tables;
}();

// That every text is whole in its 16 bytes but the longest, "-0.0000" and ten digits, which
// lacks only its last digit, d9: the one text StoreGeneral completes.
constexpr bool TextsFit() {
  constexpr std::size_t kTenDigits = kPicksPerExponent - 10;  // the count of ten significant digits
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    for (const bool negative : {false, true}) {
      for (std::size_t count = kTenDigits; count < kPicksPerExponent; ++count) {
        const GeneralPick& pick = kGeneralTables.picks[PickRow(negative, e) + count];
        const bool longest = negative && e == kPositionalFirst && count == kTenDigits;
        const bool fits =
            longest ? pick.length == 17 && kGeneralTables.controls[pick.control / 2][15] == 8
                    : pick.length <= 16;
        if (!fits) return false;
      }
    }
  }
  return true;
}
static_assert(TextsFit());

// What the vector rounding looks up. A normal single's binade b gives k = floor(b log10 2) in
// -38..38, and its decimal exponent E is k or k + 1, so the tables go by k or by E, not by
// binade (kBinades has 277 entries of 16 bytes, which only a gather reaches): small enough for
// AVX-512 to hold in registers and look up with permutes.
inline constexpr int kSmallestNormalExponent = -38;  // k of the least normal binade, 2^-126
inline constexpr int kLargestNormalExponent = 38;
// Padded to whole pairs of 512-bit vectors, and past the entry of an infinity's exponent (its
// garbage is never used, but AVX2's table of powers by exponent is made from every exponent's).
inline constexpr std::size_t kTableEntries = 80;

// k + 38 from a normal's biased exponent with one multiply and a shift: the constant folds -127
// (b = biased - 127) and +38 into floor((b * 315653) / 2^20) + 38.
inline constexpr std::uint32_t kLog10Multiplier = 315'653;
inline constexpr std::uint32_t kLog10Offset = 127 * 315'653 - (38 << 20);
// As a template for the kernels' vectors of 32-bit lanes as well.
template <typename U32>
constexpr U32 ScaleIndex(U32 biased) {
  return (biased * kLog10Multiplier - kLog10Offset) >> 20;
}

// The cached 10^n to the nearest double: exact for 10^0..10^22, within half a unit of the last
// place and 2^-64 otherwise.
constexpr double NearestDouble(int n) {
  const CachedPower& power = PowerOfTen(n);
  std::uint64_t significand = power.significand >> 11;
  const std::uint64_t dropped = power.significand & 0x7FF;
  int exponent = power.exponent;
  if (dropped > 0x400 || (dropped == 0x400 && (significand & 1) != 0)) ++significand;
  if (significand == std::uint64_t{1} << 53) {
    significand >>= 1;
    ++exponent;
  }
  return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52 |
                               (significand & ((std::uint64_t{1} << 52) - 1)));
}

// A value v of decimal exponent E is scaled by 10^(9 - E) into 10^9..10^10, so the tables of
// powers go by n + kPowerBias, n = 9 - E in -29..47: 3..79.
inline constexpr int kPowerBias = 32;
constexpr std::uint32_t PowerIndex(int exponent) {
  return static_cast<std::uint32_t>(9 - exponent + kPowerBias);
}
// Where the power is exact (10^1..10^22), so is the double-length product, and the rounding
// settles a tie itself. 10^0, for E = 9, is left out: the kernels make it as ten times their
// 10^-1, which is 1 - 2^-53, and the values of E = 9 are whole numbers of ten digits, which
// have no tie and round to themselves from so near.
inline constexpr std::uint32_t kFirstExactPower = kPowerBias + 1;
inline constexpr std::uint32_t kExactPowers = 22;

struct ScaleTables {
  // By n + kPowerBias: 10^n, the nearest double.
  double powers[kTableEntries];
};

inline constexpr ScaleTables kScaleTables = [] {
  ScaleTables tables{};
  for (std::size_t i = 0; i < kTableEntries; ++i) {
    tables.powers[i] = NearestDouble(static_cast<int>(i) - kPowerBias);
  }
  return tables;
}();

// The power of index i as the kernels take it: 10^(n mod 16) * 10^(16 floor(n / 16)), which
// AVX-512 makes from two tables in registers and AVX2 loads from a table of these products by
// sign and biased exponent (the rounded product has one rounding more than the nearest double).
constexpr double SplitPower(std::uint32_t i) {
  return kScaleTables.powers[kPowerBias + i % 16] * kScaleTables.powers[std::size_t{i} / 16 * 16];
}

// That the index from the biased exponent is the binade's k for every normal binade, and that
// the powers called exact are, also as ten times the power below them, as the kernels take
// them.
constexpr bool ScalesAgreeWithBinades() {
  for (std::uint32_t biased = 1; biased <= 254; ++biased) {
    const Binade& binade = kBinades[biased + 22];
    if (static_cast<int>(ScaleIndex(biased)) + kSmallestNormalExponent != binade[0].exponent) {
      return false;
    }
  }
  double exact = 10;
  for (std::uint32_t n = 0; n < kExactPowers; ++n, exact *= 10) {
    const std::uint32_t i = kFirstExactPower + n;
    if (SplitPower(i) != exact || SplitPower(i - 1) * 10 != exact) return false;
  }
  return true;
}
static_assert(ScalesAgreeWithBinades());
static_assert(ScaleIndex(255u) < kTableEntries && PowerIndex(kLargestNormalExponent + 1) >= 1 &&
              PowerIndex(kSmallestNormalExponent) < kTableEntries);

// A block is Isa::kWidth values: one vector of 32-bit lanes, two of doubles (its halves). The
// values are loaded permuted (see ValueOfLane) so that the texts come out in order from the
// per-128-bit-lane shuffles at the end, one value's text in each 128-bit lane.
template <typename Isa>
inline constexpr std::size_t kHalf = Isa::kWidth / 2;

// Which value of the block a 32-bit lane holds: in each half, the even double lanes hold its
// first values and the odd ones the rest, as the interleave of 16-bit words takes the even
// double lanes of each 128-bit lane into one vector and the odd ones into another.
template <typename Isa>
constexpr std::size_t ValueOfLane(std::size_t lane) {
  const std::size_t half = lane / kHalf<Isa>;
  const std::size_t i = lane % kHalf<Isa>;
  return half * kHalf<Isa> + (i % 2 == 0 ? i / 2 : kHalf<Isa> / 2 + i / 2);
}
template <typename Isa>
constexpr std::size_t LaneOfValue(std::size_t value) {
  const std::size_t half = value / kHalf<Isa>;
  const std::size_t u = value % kHalf<Isa>;
  return half * kHalf<Isa> + (u < kHalf<Isa> / 2 ? 2 * u : 2 * (u - kHalf<Isa> / 2) + 1);
}

// A block's lanes, in lane order, as a bit per value.
template <typename Isa>
unsigned ValueBits(unsigned lanes) {
  unsigned values = 0;
  for (; lanes != 0; lanes &= lanes - 1) {
    values |= 1u << ValueOfLane<Isa>(static_cast<std::size_t>(__builtin_ctz(lanes)));
  }
  return values;
}

// The rounding of a block, as bytes: in each 128-bit lane one value's
//   bytes 0, 1   0
//   bytes 2..11  d0..d9
//   byte 12      13 if the value is negative, else 0 (' ' + 13 is '-')
//   byte 13      2 if E < 0, else 0 ('+' + 2 is '-')
//   bytes 14, 15 |E| in two digits
// all as numbers, which a form's shuffle and an add of its characters make into text. Each of
// the eight pairs of bytes is a number below 100 (or, bytes 12 and 13, 13 tens and 2 ones), and
// is stored ones first (see WordDigits): the byte of place i above is at i ^ 1, where the forms'
// controls take it (StoredPlaces).
template <typename Isa>
struct BlockDigits {
  typename Isa::U8 texts[4];  // values 0.., kHalf / 2.., kHalf.., 3 kHalf / 2..
  typename Isa::U32 meta;     // in lane order: E - kSmallestDecimalExponent | negative << 8
  unsigned scalar_lanes;      // a bit per value the scalar writer must redo
};

// The binary digits of four 16-bit words under 10^4 each, per 64-bit lane, as four bytes per
// word in 64-bit-lane pairs: a word w gives the words w / 100 and w % 100, each as its ones in
// the low byte and its tens in the high one. The two results take the even and the odd 64-bit
// lanes of each 128-bit lane.
template <typename Isa>
[[gnu::always_inline]] inline void WordDigits(typename Isa::U16 words, typename Isa::U8& even,
                                              typename Isa::U8& odd) {
  using U16 = typename Isa::U16;
  // w / 100 = (w * 5243) >> 19 below 43699; y / 10 = (y * 6554) >> 16 below 16389.
  const U16 hundreds = Isa::MulHigh16(words, U16{} + 5243) >> 3;
  // The multiplies by constants kept as multiplies: GCC would make each of them shifts and adds,
  // a chain of five or four operations for one (72 vpsllw in AVX2's loop, 29.3 instructions a
  // value there against 27.1 with the multiplies), unless the constants are values it cannot
  // see, which the empty asm makes them. It costs two registers, which four blocks at once on
  // AVX2 did not have.
  U16 hundred = U16{} + 100;
  U16 tens_up_a_byte = U16{} + ((1 << 8) - 10);
  asm("" : "+v"(hundred), "+v"(tens_up_a_byte));
  const U16 rest = words - Isa::MulLow16(hundreds, hundred);
  const auto bytes = [&](U16 pairs) {
    const U16 tens = Isa::MulHigh16(pairs, U16{} + 6554);
    // pairs - 10 tens in the low byte, tens in the high one: one add, where tens in the low
    // byte would take a shift of the pairs and a subtract.
    return typename Isa::U8(pairs + Isa::MulLow16(tens, tens_up_a_byte));
  };
  even = bytes(Isa::UnpackLow16(hundreds, rest));
  odd = bytes(Isa::UnpackHigh16(hundreds, rest));
}

// The rounding of kBlocks consecutive blocks, each step done for all of them before the next:
// their chains are independent, and the processor overlaps what it sees close together.
template <typename Isa, std::size_t kBlocks>
[[gnu::always_inline]] inline void RoundBlocks(const Single* values, BlockDigits<Isa>* blocks) {
  using U32 = typename Isa::U32;
  using I32 = typename Isa::I32;
  using U64 = typename Isa::U64;
  using I64 = typename Isa::I64;
  using F64 = typename Isa::F64;
  constexpr std::size_t kHalves = 2 * kBlocks;
  U32 normal[kBlocks];
  U32 power_index[kBlocks];
  U32 negative[kBlocks];
  unsigned scalar[kBlocks];
  for (std::size_t b = 0; b < kBlocks; ++b) {
    const U32 bits = Isa::LoadBits(values + b * Isa::kWidth);
    const U32 biased = (bits >> 23) & 0xFF;
    // 0 and 255 wrap to 2^32 - 1 and 254 and up: the lanes the scalar writer takes. Their
    // index, exponent and digits are garbage, which the scalar writer's text replaces: nothing
    // is loaded by a lane's index (the powers are looked up by the value's bits, or permuted
    // within registers), so a zero's index may wrap, and no operations go to keep it in range.
    const I32 special = I32(biased - 1 >= 0xFE);
    const U32 k_index = ScaleIndex(biased);
    // n + kPowerBias for E = k + 1; the floating-point part takes E = k where that scales the
    // value below 10^9.
    power_index[b] = (PowerIndex(kSmallestNormalExponent + 1) + U32{}) - k_index;
    negative[b] = bits >> 31;
    // The scalar writer's lanes as 1.0 in the floating-point part: a subnormal single would
    // cost its conversion a slow microcode path on some processors.
    normal[b] = special ? U32{} + 0x3F80'0000u : bits & 0x7FFF'FFFFu;
    scalar[b] = Isa::LaneBits32(special);
  }

  // v * 10^n as a double-length product: product + error is exact, and within 2^-51.4 of the
  // exact scaled value, whose integer part has ten digits: within 2^-18.2 of it. The power
  // for E = k is ten times that for k + 1, one rounding more, and exact where the table is
  // (checked below). Which E: the one whose product is at least 10^9, which the product for
  // k + 1 tells except within its error of 10^9; there either choice gives the same text, as
  // both round to 10^9 (or carry to 10^10, which the scalar writer takes).
  F64 value[kHalves];
  F64 power[kHalves];
  F64 product[kHalves];
  F64 error[kHalves];
  I64 smaller[kHalves];
  F64 n[kHalves];
  unsigned unsure[kBlocks] = {};
  unsigned settled[kBlocks] = {};
  for (std::size_t h = 0; h < kHalves; ++h) value[h] = Isa::ToDoubles(normal[h / 2], h % 2);
  for (std::size_t b = 0; b < kBlocks; ++b) {
    Isa::LookupPowers(values + b * Isa::kWidth, power_index[b], power + 2 * b);
  }
  for (std::size_t h = 0; h < kHalves; ++h) {
    smaller[h] = I64(value[h] * power[h] < 1e9);
    power[h] = smaller[h] ? power[h] * 10 : power[h];
  }
  for (std::size_t h = 0; h < kHalves; ++h) {
    product[h] = value[h] * power[h];
    error[h] = Isa::Fma(value[h], power[h], -product[h]);
  }
  for (std::size_t h = 0; h < kHalves; ++h) {
    n[h] = Isa::RoundEven(product[h]);
    // Within 2^-17 of a half the side is unsure: the product is within 2^-18.2 of the exact
    // value, and its error may take a half (where the rounding went to the even n) to either
    // side. Not so where the power is exact and the error zero: then the product is the exact
    // value and the rounding to even its rounding; such are all the exact ties. And 9999999999.5
    // and up, which rounds to 10^10 and so to 1.000000000 a decade up, is left to the scalar
    // writer too (a single value has it).
    const F64 off = product[h] - n[h];
    const F64 off_magnitude = F64(U64(off) & 0x7FFF'FFFF'FFFF'FFFFu);
    const unsigned shift = h % 2 * kHalf<Isa>;
    unsure[h / 2] |= Isa::LaneBits64(I64(off_magnitude >= 0.5 - 0x1p-17)) << shift;
    settled[h / 2] |= Isa::LaneBits64(I64(error[h] == 0)) << shift;
    scalar[h / 2] |= Isa::LaneBits64(I64(n[h] == 1e10)) << shift;
  }
  U32 exponent_word[kBlocks];
  for (std::size_t b = 0; b < kBlocks; ++b) {
    power_index[b] -= U32(Isa::Narrow(smaller[2 * b], smaller[2 * b + 1]));
    const I32 exact = I32(power_index[b] - kFirstExactPower < kExactPowers);
    settled[b] &= Isa::LaneBits32(exact);
    // |E| + 200 for E < 0 + 13000 for a negative value: the bytes 12..15 of BlockDigits.
    const I32 exponent = I32((9 + kPowerBias) - power_index[b]);
    const I32 negative_exponent = exponent >> 31;
    exponent_word[b] = U32((exponent ^ negative_exponent) - negative_exponent) +
                       (U32(negative_exponent) & 200) + negative[b] * 13'000u;
    blocks[b].meta = U32(exponent - kSmallestDecimalExponent) | negative[b] << 8;
  }
  // d0d1 = floor(n / 10^8) and t = floor(n / 10^4) by multiplies by rounded-up reciprocals,
  // which leave an exact multiple exact and cannot reach the next integer from below; then the
  // three 16-bit words d0d1, d2..d5 = t - 10^4 d0d1 and d6..d9 = n - 10^4 t of one integer, the
  // double's low bits once 2^52 is added. That integer is 2^52 + 2^32 n + (2^16 - 10^4 2^32) t +
  // (1 - 10^4 2^16) d0d1, summed by three fused multiply-adds whose every result a double holds
  // exactly: the first, 2^32 (2^20 + n) with 2^20 + n below 2^34, beside the roundings; the two
  // after them integers below 2^53. A chain of two after the roundings, where the remainders
  // first and then their packing were four.
  for (std::size_t h = 0; h < kHalves; ++h) {
    const F64 leading = Isa::Floor(n[h] * 1e-8);
    const F64 ten_thousands = Isa::Floor(n[h] * 1e-4);
    const F64 shifted_n = Isa::Fma(n[h], F64{} + 0x1p32, F64{} + 0x1p52);
    const F64 packed =
        Isa::Fma(leading, F64{} + (1 - 1e4 * 0x1p16),
                 Isa::Fma(ten_thousands, F64{} + (0x1p16 - 1e4 * 0x1p32), shifted_n));
    const U64 words = Isa::WithHighWords(U64(packed), exponent_word[h / 2], h % 2);
    WordDigits<Isa>(typename Isa::U16(words), blocks[h / 2].texts[2 * (h % 2)],
                    blocks[h / 2].texts[2 * (h % 2) + 1]);
  }
  for (std::size_t b = 0; b < kBlocks; ++b) {
    const unsigned lanes = scalar[b] | (unsure[b] & ~settled[b]);
    blocks[b].scalar_lanes = lanes == 0 ? 0 : ValueBits<Isa>(lanes);
  }
}

// A vector of 16-byte patterns.
template <typename U8>
U8 Repeat16(const std::uint8_t (&pattern)[16]) {
  U8 v{};
  for (std::size_t i = 0; i < sizeof(U8); ++i) v[i] = pattern[i % 16];
  return v;
}

// A shuffle control over a block's bytes from the places of BlockDigits' layout it takes them
// from: each pair is stored ones first.
template <typename U8>
U8 StoredPlaces(const std::uint8_t (&places)[16]) {
  return Repeat16<U8>(places) ^ 1;
}

// A form as a shuffle of each 128-bit lane's bytes and the characters added to them.
template <typename Isa>
struct FormBytes {
  typename Isa::U8 control;
  typename Isa::U8 characters;
};

// " d0.d1d2..d9E+XX": the sign and the exponent's sign from bytes 12 and 13, '.' and 'E' from
// zero bytes.
template <typename Isa>
FormBytes<Isa> DefaultFormBytes() {
  return {StoredPlaces<typename Isa::U8>({12, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 13, 14, 15}),
          Repeat16<typename Isa::U8>(
              {' ', '0', '.', '0', '0', '0', '0', '0', '0', '0', '0', '0', 'E', '+', '0', '0'})};
}

// The values go in chunks: a pass of the vector code alone over the chunk, which calls nothing
// and so keeps its constants in registers, then the scalar writers for the lanes it left.
inline constexpr std::size_t kChunkBlocks = 32;

// How many blocks the chunks' passes round at a time: four rather than two measured faster on
// AVX-512 (1.61 to 1.47 ns a value) on a Zen 5 processor, with identical bytes.
inline constexpr std::size_t kBlocksAtOnce = 4;
static_assert(kChunkBlocks % kBlocksAtOnce == 0);

// The default form's pass on AVX2 takes two: its powers are loaded through general-purpose
// registers (see bulk_avx2.cpp), which four blocks' values, powers and constants leave too few
// of, and two measured faster on a Zen 3 processor (docs/benchmarks.md).
template <typename Isa>
inline constexpr std::size_t kDefaultBlocksAtOnce = Isa::kWidth == 8 ? 2 : kBlocksAtOnce;

// The default forms of kBlocks blocks, 16 bytes each, and the values of each block left to the
// scalar writer.
template <typename Isa, std::size_t kBlocks>
[[gnu::always_inline]] inline void DefaultBlocks(char* out, const Single* values,
                                                 const FormBytes<Isa>& form,
                                                 unsigned* scalar_lanes) {
  BlockDigits<Isa> blocks[kBlocks];
  RoundBlocks<Isa, kBlocks>(values, blocks);
  for (std::size_t b = 0; b < kBlocks; ++b) {
    for (std::size_t part = 0; part < 4; ++part) {
      Isa::Store(out + (b * Isa::kWidth + part * (kHalf<Isa> / 2)) * kDefaultFormLength,
                 Isa::Shuffle8(blocks[b].texts[part], form.control) + form.characters);
    }
    scalar_lanes[b] = blocks[b].scalar_lanes;
  }
}

template <typename Isa>
char* DefaultForms(char* out, const Single* values, std::size_t count) {
  static_assert(kChunkBlocks % kDefaultBlocksAtOnce<Isa> == 0);
  constexpr std::size_t kChunk = kChunkBlocks * Isa::kWidth;
  const FormBytes<Isa> form = DefaultFormBytes<Isa>();
  std::size_t i = 0;
  for (; i + kChunk <= count; i += kChunk) {
    unsigned scalar_lanes[kChunkBlocks];
    for (std::size_t block = 0; block < kChunkBlocks; block += kDefaultBlocksAtOnce<Isa>) {
      const std::size_t at = block * Isa::kWidth;
      DefaultBlocks<Isa, kDefaultBlocksAtOnce<Isa>>(out + at * kDefaultFormLength, values + i + at,
                                                    form, scalar_lanes + block);
    }
    for (std::size_t block = 0; block < kChunkBlocks; ++block) {
      for (unsigned lanes = scalar_lanes[block]; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = block * Isa::kWidth + static_cast<std::size_t>(__builtin_ctz(lanes));
        str_real_to(out + at * kDefaultFormLength, values[i + at]);
      }
    }
    out += kChunk * kDefaultFormLength;
  }
  for (; i + Isa::kWidth <= count; i += Isa::kWidth) {
    unsigned scalar_lanes = 0;
    DefaultBlocks<Isa, 1>(out, values + i, form, &scalar_lanes);
    for (unsigned lanes = scalar_lanes; lanes != 0; lanes &= lanes - 1) {
      const auto lane = static_cast<std::size_t>(__builtin_ctz(lanes));
      str_real_to(out + lane * kDefaultFormLength, values[i + lane]);
    }
    out += Isa::kWidth * kDefaultFormLength;
  }
  for (; i < count; ++i) out = str_real_to(out, values[i]);
  return out;
}

// The general form's chunks are half the default form's: its chunk holds each value's source,
// row and room for a scalar text, 9.6 KiB at 32 blocks of AVX2, which share the first-level
// cache with the stream of texts; 16 blocks measured 2 to 5 % faster on random patterns on a
// Zen 3 processor (8 about as fast, 64 slower than 16), and leave fewer values to the scalar
// tail.
inline constexpr std::size_t kGeneralChunkBlocks = 16;

// A chunk of general forms on its way out: per value the shuffle source and what picks the
// shuffle, or for the values the vector code leaves, the scalar writer's text.
template <typename Isa>
struct GeneralChunk {
  static constexpr std::size_t kValues = kGeneralChunkBlocks * Isa::kWidth;
  static_assert(Isa::kWidth % 2 == 0, "the values go out in pairs");
  char sources[kValues][16];
  // PickRow of the value's sign and exponent.
  std::uint32_t rows[kValues];
  unsigned scalar_lanes[kGeneralChunkBlocks];
  char scalar_texts[kValues][kMaxGeneralFormLength];
  std::uint8_t scalar_lengths[kValues];
};

// The shuffle source of the general form (see the top of the file) from a block's bytes.
template <typename Isa>
FormBytes<Isa> GeneralSourceBytes(char separator) {
  const auto s = static_cast<std::uint8_t>(separator);
  return {StoredPlaces<typename Isa::U8>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 0, 1, 14, 15}),
          Repeat16<typename Isa::U8>(
              {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', s, '0', 'E', '-', '0', '0'})};
}

template <typename Isa, std::size_t kBlocks>
[[gnu::always_inline]] inline void GeneralBlocks(GeneralChunk<Isa>& chunk, std::size_t first,
                                                 const Single* values, const FormBytes<Isa>& form) {
  using U32 = typename Isa::U32;
  BlockDigits<Isa> blocks[kBlocks];
  RoundBlocks<Isa, kBlocks>(values, blocks);
  for (std::size_t b = 0; b < kBlocks; ++b) {
    const std::size_t at = (first + b) * Isa::kWidth;
    for (std::size_t part = 0; part < 4; ++part) {
      Isa::Store(chunk.sources[at + part * (kHalf<Isa> / 2)],
                 Isa::Shuffle8(blocks[b].texts[part], form.control) + form.characters);
    }
    const U32 rows = Isa::ValueOrder(blocks[b].meta) * kPicksPerExponent;
    __builtin_memcpy(chunk.rows + at, &rows, sizeof rows);
    chunk.scalar_lanes[first + b] = blocks[b].scalar_lanes;
  }
}

// What a source's bytes are compared with to mark its significant digits: '0' for d0..d9, and
// for the characters after them 127, which no signed byte is greater than, so that a source's
// marks are its ten digits' alone whatever the separator.
[[gnu::always_inline]] inline __m128i DigitThresholds() {
  return _mm_setr_epi8('0', '0', '0', '0', '0', '0', '0', '0', '0', '0', 127, 127, 127, 127, 127,
                       127);
}

// The count that picks a value's text, with its row: the leading zeros of a word whose bits
// 16..25 are set for d0..d9 where they are not '0' and whose other bits are clear, 16 - s for s
// significant digits (d0 is never '0': the value has ten digits). `marks` are the compare's bits
// of two sources, the second's from 16: that word for the second, and rotated by 16 for the
// first, whose marks then lie above the second's.
[[gnu::always_inline]] inline std::uint32_t CountOf(unsigned marks, std::size_t value) {
  return static_cast<std::uint32_t>(__builtin_clz(value % 2 == 0 ? std::rotr(marks, 16) : marks));
}

[[gnu::always_inline]] inline GeneralPick PickOf(std::uint32_t row, std::uint32_t count) {
  return kGeneralTables.picks[row + count];
}

[[gnu::always_inline]] inline __m128i ControlOf(GeneralPick pick) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(
      reinterpret_cast<const char*>(kGeneralTables.controls) + std::size_t{pick.control} * 8));
}

// Writes a general form and the delimiter after it: the 16 shuffled bytes, then the delimiter
// after the text's length. Whatever the 16 bytes put past the delimiter the next text
// overwrites, and the last one's stays inside the room of kMaxGeneralFormLength + 1 bytes.
// The one text of 17 characters, a negative value's "-0.0000" and ten digits (some one value
// in 170 of random patterns), takes its last digit from the source's d9: a branch rarely
// taken, where a lane of the scalar writer had cost every block with one the slower emit.
[[gnu::always_inline]] inline char* StoreGeneral(char* out, __m128i text, GeneralPick pick,
                                                 const char* source, char delimiter) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), text);
  if (pick.length > 16) [[unlikely]] {
    out[16] = source[9];
  }
  out[pick.length] = delimiter;
  return out + pick.length + 1;
}

// The general form of one value, on its own.
[[gnu::always_inline]] inline char* EmitGeneral(char* out, const char* lane_source,
                                                std::uint32_t row, char delimiter) {
  const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_source));
  const auto marks =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(source, DigitThresholds())));
  const GeneralPick pick = PickOf(row, CountOf(marks << 16, 1));
  return StoreGeneral(out, _mm_shuffle_epi8(source, ControlOf(pick)), pick, lane_source, delimiter);
}

// Two values' general forms, the first and second of a pair: their sources in one vector,
// compared and shuffled together.
[[gnu::always_inline]] inline char* EmitGeneralPair(char* out, const char (*sources)[16],
                                                    const std::uint32_t* rows, char delimiter) {
  const __m256i pair = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources));
  const __m128i thresholds = DigitThresholds();
  const auto marks = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_cmpgt_epi8(pair, _mm256_set_m128i(thresholds, thresholds))));
  const GeneralPick first = PickOf(rows[0], CountOf(marks, 0));
  const GeneralPick second = PickOf(rows[1], CountOf(marks, 1));
  const __m256i texts = _mm256_shuffle_epi8(
      pair,
      _mm256_inserti128_si256(_mm256_castsi128_si256(ControlOf(first)), ControlOf(second), 1));
  out = StoreGeneral(out, _mm256_castsi256_si128(texts), first, sources[0], delimiter);
  return StoreGeneral(out, _mm256_extracti128_si256(texts, 1), second, sources[1], delimiter);
}

// The general form's pass keeps the rows of picks live beside the digits, and on AVX2's 16
// registers two blocks at a time spill less than four: 48.1 against 49.2 instructions a value,
// and no slower (6.20 to 6.53 against 6.34 to 7.56 ns on random patterns, a Zen 3 processor).
// AVX-512 keeps the default form's four, untimed for this form.
template <typename Isa>
inline constexpr std::size_t kGeneralBlocksAtOnce = Isa::kWidth == 8 ? 2 : kBlocksAtOnce;

template <typename Isa>
char* GeneralForms(char* out, const Single* values, std::size_t count, char delimiter,
                   const TFormatSettings& settings) {
  static_assert(kGeneralChunkBlocks % kGeneralBlocksAtOnce<Isa> == 0);
  constexpr std::size_t kChunk = GeneralChunk<Isa>::kValues;
  const FormBytes<Isa> form = GeneralSourceBytes<Isa>(settings.DecimalSeparator);
  GeneralChunk<Isa> chunk;
  std::size_t i = 0;
  for (; i + kChunk <= count; i += kChunk) {
    for (std::size_t block = 0; block < kGeneralChunkBlocks; block += kGeneralBlocksAtOnce<Isa>) {
      GeneralBlocks<Isa, kGeneralBlocksAtOnce<Isa>>(chunk, block, values + i + block * Isa::kWidth,
                                                    form);
    }
    for (std::size_t block = 0; block < kGeneralChunkBlocks; ++block) {
      for (unsigned lanes = chunk.scalar_lanes[block]; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = block * Isa::kWidth + static_cast<std::size_t>(__builtin_ctz(lanes));
        char* const text = chunk.scalar_texts[at];
        chunk.scalar_lengths[at] =
            static_cast<std::uint8_t>(FloatToStr_to(text, values[i + at], settings) - text);
      }
    }
    for (std::size_t block = 0; block < kGeneralChunkBlocks; ++block) {
      const unsigned lanes = chunk.scalar_lanes[block];
      const std::size_t first = block * Isa::kWidth;
      // Nearly every block has no lane of the scalar writer: its values go out in pairs without
      // a test each.
      if (lanes == 0) [[likely]] {
        for (std::size_t value = 0; value < Isa::kWidth; value += 2) {
          out = EmitGeneralPair(out, chunk.sources + first + value, chunk.rows + first + value,
                                delimiter);
        }
        continue;
      }
      for (std::size_t value = 0; value < Isa::kWidth; ++value) {
        const std::size_t at = first + value;
        if ((lanes >> value & 1) != 0) [[unlikely]] {
          __builtin_memcpy(out, chunk.scalar_texts[at], kMaxGeneralFormLength);
          out += chunk.scalar_lengths[at];
          *out++ = delimiter;
        } else {
          out = EmitGeneral(out, chunk.sources[at], chunk.rows[at], delimiter);
        }
      }
    }
  }
  for (; i < count; ++i) {
    out = FloatToStr_to(out, values[i], settings);
    *out++ = delimiter;
  }
  return out;
}

}  // namespace
}  // namespace realtext::detail::simd
