// SPDX-License-Identifier: MIT
// The bulk writers' SIMD kernel, written once over the compilers' vector types and compiled
// once per instruction set (bulk_avx2.cpp, bulk_avx512.cpp), each file with its own target
// flags. An instruction set is a tag type `Isa` giving the lane count, the vector types and the
// few operations the generic vector code cannot express (gathers, the 32x32->64-bit multiply,
// lane masks, the interleaving store). Every function here is a template on that tag, and each
// file's tag has internal linkage, so no code compiled for one set can be picked by the linker
// for another; what is not a template here is data.
//
// Each value gets a 64-bit lane and goes the way of the scalar rounding (decimal.h): two small
// tables by decimal exponent give the cached power and shift, one multiply the ten digits and
// the fraction, which also says whether the product lies too near a half to tell. What the
// vector code leaves to the scalar writers, lane by lane: zeros, subnormals, infinities and
// NaNs (a biased exponent of 0 or 255), and products near a half with an inexact cached power
// (a few in 2^29; the exact ties, some one value in 200, are rounded here).
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "binades.h"
#include "decimal.h"
#include "realtext/writers.h"
#include "text_tables.h"

namespace realtext::detail::simd {

// The general form as a byte shuffle. Each lane's ten digits and the characters around them go
// into one 16-byte source:
//   bytes 0..9  d0..d9
//   byte 10     the separator
//   byte 11     '0'
//   bytes 12..15 'E', '-', the exponent's tens and ones
// and the text without its sign is that source shuffled by a control of 16 source indices,
// cut to its length. The control depends on the exponent in positional notation (where the
// separator and leading zeros go), and in exponent notation on the count of significant digits
// and on which of the suffix's characters show.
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

// For each exponent and count of significant digits (1..10): which control, and the length of
// the text without its sign.
struct GeneralPick {
  std::uint8_t control;
  std::uint8_t length;
};

// Plain arrays, read without calling anything: see the top of the file.
struct GeneralTables {
  std::uint8_t controls[kControls][16];
  GeneralPick picks[kExponents][11];
};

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
      GeneralPick& pick = tables.picks[ExponentIndex(e)][significant];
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
      pick.length = static_cast<std::uint8_t>(length);
    }
  }
  return tables;
}();

// What the vector rounding looks up, by decimal exponent rather than by binade (kBinades has
// 277 entries of 16 bytes, which only a gather reaches): a normal single's binade b gives
// k = floor(b log10 2) in -38..38, and its decimal exponent E is k or k + 1, so two tables of 77
// words do, small enough for AVX-512 to hold in registers and look up with permutes. Both are
// checked against kBinades for every normal binade below.
inline constexpr int kSmallestNormalExponent = -38;  // k of the least normal binade, 2^-126
inline constexpr int kLargestNormalExponent = 38;
// Padded to whole pairs of 512-bit vectors, and past the entry an infinity's lane reaches
// (index 77: its garbage is never used, but a gather must stay inside the table).
inline constexpr std::size_t kScaleEntries = 80;

struct ExponentScales {
  // By E - kSmallestNormalExponent: the cached 10^(9 - E) of powers_of_ten.h.
  std::uint64_t powers[kScaleEntries];
  // By k - kSmallestNormalExponent: bits 0..31 the bit pattern of the least single at or above
  // 10^(k+1) (all finite values are below +Inf's, the one for k = 38), so that |v| >= 10^(k+1),
  // which decides E = k + 1, is one integer comparison of the value's own bits; bits 32..39 and
  // 40..47 the shift sh of the scalar rounding less the biased exponent, modulo 256, for
  // E = k and for E = k + 1 (sh = b - 23 + L + 1 with L the power's binary exponent, so what is
  // left once the binade is taken out depends on E alone).
  std::uint64_t scales[kScaleEntries];
};

// The least single at or above 10^n as its bit pattern: its significand is the cached
// power's 64 bits rounded up to 24 (the cached power is itself rounded up, and the ceiling of a
// ceiling by a power of two is the ceiling of the exact value), and a round-up to 2^24 carries
// into the exponent field by itself.
constexpr std::uint32_t LeastSingleAtOrAbove(int n) {
  const CachedPower& power = PowerOfTen(n);
  if (power.exponent > 127) return 0x7F80'0000u;
  const std::uint64_t significand =
      (power.significand >> 40) + ((power.significand & 0xFF'FFFF'FFFFu) != 0);
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(power.exponent + 127) << 23) +
                                    (significand - (std::uint64_t{1} << 23)));
}

// k + 38 from a normal's biased exponent with one multiply and a shift, in unsigned lanes: the
// constant folds -127 (b = biased - 127) and +38 into floor((b * 315653) / 2^20) + 38.
inline constexpr std::uint32_t kLog10Multiplier = 315'653;
inline constexpr std::uint64_t kLog10Offset = 127 * 315'653 - (38 << 20);
constexpr std::uint64_t ScaleIndex(std::uint64_t biased) {
  return (biased * kLog10Multiplier - kLog10Offset) >> 20;
}

inline constexpr ExponentScales kExponentScales = [] {
  ExponentScales tables{};
  for (int biased = 1; biased <= 254; ++biased) {
    const Binade& binade = kBinades[static_cast<std::size_t>(biased + 22)];
    const std::size_t k_index = ScaleIndex(static_cast<std::uint64_t>(biased));
    std::uint64_t scale = LeastSingleAtOrAbove(binade[0].exponent + 1);
    for (std::size_t above = 0; above <= 1; ++above) {
      const BinadeScale& entry = binade[above];
      tables.powers[k_index + above] = entry.significand;
      scale |= std::uint64_t{static_cast<std::uint8_t>(entry.shift - biased)} << (32 + 8 * above);
    }
    tables.scales[k_index] = scale;
  }
  return tables;
}();

// That the tables give what kBinades gives, for every normal binade: the same k, cached powers
// and shifts, and the same choice of E for every significand.
constexpr bool ScalesAgreeWithBinades() {
  for (int biased = 1; biased <= 254; ++biased) {
    const Binade& binade = kBinades[static_cast<std::size_t>(biased + 22)];
    const std::uint64_t k_index = ScaleIndex(static_cast<std::uint64_t>(biased));
    if (static_cast<int>(k_index) + kSmallestNormalExponent != binade[0].exponent) return false;
    const std::uint64_t scale = kExponentScales.scales[k_index];
    const auto threshold = static_cast<std::uint32_t>(scale);
    for (std::size_t above = 0; above <= 1; ++above) {
      const BinadeScale& entry = binade[above];
      if (kExponentScales.powers[k_index + above] != entry.significand) return false;
      if (((static_cast<std::uint64_t>(biased) + (scale >> (32 + 8 * above))) & 0xFF) !=
          entry.shift) {
        return false;
      }
    }
    // m >= T against bits >= threshold, where this binade's bits run from biased << 23 on for
    // its 2^23 significands: both split the binade at the same place.
    const std::uint32_t first = static_cast<std::uint32_t>(biased) << 23;
    const std::uint32_t span = 1u << 23;
    const std::uint32_t split = threshold < first          ? 0
                                : threshold - first > span ? span
                                                           : threshold - first;
    const std::uint32_t t = binade[0].threshold;
    if (split != (t < span ? 0 : t - span > span ? span : t - span)) return false;
  }
  return true;
}
static_assert(ScalesAgreeWithBinades());
static_assert(ScaleIndex(255) < kScaleEntries - 1);

// The rounding of one vector of values.
template <typename Isa>
struct RoundedLanes {
  typename Isa::U64 significand;  // d0..d9 as one number, 10^9..10^10 - 1
  typename Isa::I64 exponent;     // E
  typename Isa::U64 negative;     // the sign bit, 0 or 1
  unsigned scalar_lanes;          // a bit per lane the scalar writer must redo
};

template <typename Isa>
[[gnu::always_inline]] inline RoundedLanes<Isa> RoundLanes(const Single* values) {
  using U64 = typename Isa::U64;
  using I64 = typename Isa::I64;
  const U64 zero{};
  const U64 one = zero + 1;
  const U64 bits = Isa::LoadBits(values);
  const U64 biased = (bits >> 23) & 0xFF;
  const U64 m = (bits & kFractionMask) | 0x0080'0000u;
  // 0 and 255 wrap to 2^64 - 1 and 254 and up: the lanes the scalar writer takes. A zero's
  // index is taken as biased exponent 1's, so that no lane looks outside the tables.
  const I64 special = I64(biased - 1 >= 0xFE);
  const U64 k_index =
      (Isa::Multiply32(biased | (U64(I64(biased == 0)) & 1), zero + kLog10Multiplier) -
       kLog10Offset) >>
      20;
  const U64 scale = Isa::Lookup(kExponentScales.scales, k_index);
  // The comparisons of values known to be below 2^63 are signed, which AVX2 has in one
  // instruction and not the unsigned ones.
  const U64 above = U64(I64(bits & 0x7FFF'FFFFu) >= I64(scale & 0xFFFF'FFFFu)) & 1;
  const U64 index = k_index + above;
  const U64 power = Isa::Lookup(kExponentScales.powers, index);
  const U64 shift = (biased + (scale >> (32 + (above << 3)))) & 0xFF;
  I64 exponent = I64(index) + kSmallestNormalExponent;

  // The scalar rounding's (m << sh) * c, as m * c in two 32x32-bit halves: of X * 2^64 the
  // integer part is the product's bits from 64 - sh up, the fraction the 64 - sh bits below.
  const U64 low = Isa::Multiply32(m, power);
  const U64 high = Isa::Multiply32(m, power >> 32);
  const U64 top = high + (low >> 32);
  const U64 integer = top >> (32 - shift);
  const U64 fraction = ((top << 32) | (low & 0xFFFF'FFFFu)) & (~zero >> shift);
  // The half is 2^(63 - sh) in these units and the error bound m (m << sh in the scalar's).
  // Where the cached power is exact (10^0..10^27, E = 9..-18) so is the product, and a fraction
  // within the bound of the half is settled here: above it rounds up, on it (an exact tie) to
  // the even digit. Only the other lanes near the half go to the scalar writer, a few in 2^29.
  const U64 half = one << (63 - shift);
  const I64 near_half = I64(fraction - half < m);
  const I64 exact_power = (exponent >= -18) & (exponent <= 9);
  const U64 up = (U64(I64(fraction) > I64(half)) | (U64(I64(fraction == half)) & integer)) & 1;
  U64 significand = integer + up;
  const I64 carried = I64(significand == 10'000'000'000u);
  significand = (significand & ~U64(carried)) | (U64(carried) & 1'000'000'000u);
  exponent -= carried;

  return {.significand = significand,
          .exponent = exponent,
          .negative = bits >> 31,
          .scalar_lanes = Isa::LaneBits(special | (near_half & ~exact_power))};
}

// The characters of a rounding: d0 and d1 as digits, d2..d9 as characters in one word, d2 in
// its lowest byte (the division steps of text_forms.cpp's EightDigitValues, here in lanes of
// their own width, so nothing spills between them), and the exponent's magnitude as two
// digits.
template <typename Isa>
struct DigitLanes {
  typename Isa::U64 d0;
  typename Isa::U64 d1;
  typename Isa::U64 rest;
  typename Isa::U64 exponent_tens;
  typename Isa::U64 exponent_ones;
};

template <typename Isa>
[[gnu::always_inline]] inline DigitLanes<Isa> Digits(const RoundedLanes<Isa>& r) {
  using U64 = typename Isa::U64;
  using U32 = typename Isa::U32;
  using U16 = typename Isa::U16;
  const U64 zero{};
  const U64 n = r.significand;
  // n / 10^8 and n / 10^4 as in text_forms.cpp: the shifted n fits 32 bits.
  const U64 leading = Isa::Multiply32(n >> 8, zero + 90'071'993) >> 45;
  const U64 ten_thousands = Isa::Multiply32(n >> 4, zero + 879'609'303) >> 39;
  const U64 upper = ten_thousands - Isa::Multiply32(leading, zero + 10'000);
  const U64 lower = n - Isa::Multiply32(ten_thousands, zero + 10'000);
  const U32 fours = U32(upper | (lower << 32));
  const U32 hundreds = (fours * 10'486u) >> 20;
  const U32 pairs = (fours << 16) - hundreds * ((100u << 16) - 1);
  const U16 pair_digits = U16(pairs);
  const U16 tens = (pair_digits * 103) >> 10;
  const U16 digits = U16(pair_digits << 8) - U16(tens * ((10 << 8) - 1));

  const U64 d0 = Isa::Multiply32(leading, zero + 103) >> 10;
  const U64 magnitude = U64((r.exponent ^ (r.exponent >> 63)) - (r.exponent >> 63));
  const U64 exponent_tens = Isa::Multiply32(magnitude, zero + 103) >> 10;
  return {.d0 = d0,
          .d1 = leading - Isa::Multiply32(d0, zero + 10),
          .rest = U64(digits) + 0x3030'3030'3030'3030u,
          .exponent_tens = exponent_tens,
          .exponent_ones = magnitude - Isa::Multiply32(exponent_tens, zero + 10)};
}

// The values go in chunks: a pass of the vector code alone over the chunk, which calls nothing
// and so keeps its constants in registers, then the scalar writers for the lanes it left.
inline constexpr std::size_t kChunkBlocks = 32;

// The default forms of Isa::kWidth values, 16 bytes each, as two words per value:
// " d0.d1d2..d5" and "d6..d9E+XX". Returns the lanes left to the scalar writer.
template <typename Isa>
[[gnu::always_inline]] inline unsigned DefaultBlock(char* out, const Single* values) {
  using U64 = typename Isa::U64;
  using I64 = typename Isa::I64;
  const RoundedLanes<Isa> r = RoundLanes<Isa>(values);
  const DigitLanes<Isa> d = Digits<Isa>(r);
  const U64 sign = ' ' + ((U64{} - r.negative) & ('-' - ' '));
  const U64 exponent_sign = '+' + (U64(I64(r.exponent < 0)) & ('-' - '+'));
  const U64 first =
      sign | (d.d0 + '0') << 8 | (U64{} + ('.' << 16)) | (d.d1 + '0') << 24 | d.rest << 32;
  const U64 second = (d.rest >> 32) | (U64{} + (std::uint64_t{'E'} << 32)) | exponent_sign << 40 |
                     (d.exponent_tens + '0') << 48 | (d.exponent_ones + '0') << 56;
  Isa::StoreInterleaved(out, first, second);
  return r.scalar_lanes;
}

template <typename Isa>
char* DefaultForms(char* out, const Single* values, std::size_t count) {
  constexpr std::size_t kChunk = kChunkBlocks * Isa::kWidth;
  std::size_t i = 0;
  for (; i + kChunk <= count; i += kChunk) {
    unsigned scalar_lanes[kChunkBlocks];
    for (std::size_t block = 0; block < kChunkBlocks; ++block) {
      const std::size_t at = block * Isa::kWidth;
      scalar_lanes[block] = DefaultBlock<Isa>(out + at * kDefaultFormLength, values + i + at);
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
    for (unsigned lanes = DefaultBlock<Isa>(out, values + i); lanes != 0; lanes &= lanes - 1) {
      const auto lane = static_cast<std::size_t>(__builtin_ctz(lanes));
      str_real_to(out + lane * kDefaultFormLength, values[i + lane]);
    }
    out += Isa::kWidth * kDefaultFormLength;
  }
  for (; i < count; ++i) out = str_real_to(out, values[i]);
  return out;
}

// A chunk of general forms on its way out: per value the shuffle source and what picks the
// shuffle, or for the lanes the vector code leaves, the scalar writer's text.
template <typename Isa>
struct GeneralChunk {
  static constexpr std::size_t kValues = kChunkBlocks * Isa::kWidth;
  char sources[kValues][16];
  std::uint64_t exponent_indices[kValues];
  std::uint64_t negative[kValues];
  unsigned scalar_lanes[kChunkBlocks];
  char scalar_texts[kValues][kMaxGeneralFormLength];
  std::uint8_t scalar_lengths[kValues];
};

// The vector part of Isa::kWidth general forms: their sources, exponents and signs into the
// chunk from `at` on.
template <typename Isa>
[[gnu::always_inline]] inline void GeneralBlock(GeneralChunk<Isa>& chunk, std::size_t block,
                                                const Single* values, char separator) {
  using U64 = typename Isa::U64;
  const RoundedLanes<Isa> r = RoundLanes<Isa>(values);
  const DigitLanes<Isa> d = Digits<Isa>(r);
  const auto separator_byte = static_cast<std::uint64_t>(static_cast<unsigned char>(separator));
  const U64 first = (d.d0 + '0') | (d.d1 + '0') << 8 | d.rest << 16;
  const U64 second = (d.rest >> 48) |
                     (U64{} + (separator_byte << 16 | std::uint64_t{'0'} << 24 |
                               std::uint64_t{'E'} << 32 | std::uint64_t{'-'} << 40)) |
                     (d.exponent_tens + '0') << 48 | (d.exponent_ones + '0') << 56;
  const std::size_t at = block * Isa::kWidth;
  Isa::StoreInterleaved(chunk.sources[at], first, second);
  const U64 exponent_index = U64(r.exponent - kSmallestDecimalExponent);
  __builtin_memcpy(chunk.exponent_indices + at, &exponent_index, sizeof exponent_index);
  __builtin_memcpy(chunk.negative + at, &r.negative, sizeof r.negative);
  chunk.scalar_lanes[block] = r.scalar_lanes;
}

// Writes the general form of a value whose source is made, and the delimiter after it, with
// three stores: a '-' that a positive value's text overwrites, the 16 shuffled bytes, and the
// delimiter after the text's length. Whatever the 16 bytes put past the delimiter the next
// text overwrites, and the last one's stays inside the room of kMaxGeneralFormLength + 1 bytes.
[[gnu::always_inline]] inline char* EmitGeneral(char* out, const char* lane_source,
                                                std::uint64_t exponent_index,
                                                std::uint64_t negative, char delimiter) {
  const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lane_source));
  // The digits that are zero, d0 in bit 0; the significant ones end at the highest other.
  const auto zero_digits =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(source, _mm_set1_epi8('0'))));
  const auto significant =
      static_cast<std::size_t>(32 - __builtin_clz((~zero_digits & 0x3FFu) | 1u));
  const GeneralPick pick = kGeneralTables.picks[exponent_index][significant];
  const __m128i text = _mm_shuffle_epi8(
      source,
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kGeneralTables.controls[pick.control])));
  out[0] = '-';
  char* const start = out + negative;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(start), text);
  start[pick.length] = delimiter;
  return start + pick.length + 1;
}

template <typename Isa>
char* GeneralForms(char* out, const Single* values, std::size_t count, char delimiter,
                   char separator) {
  constexpr std::size_t kChunk = GeneralChunk<Isa>::kValues;
  const TFormatSettings settings{separator};
  GeneralChunk<Isa> chunk;
  std::size_t i = 0;
  for (; i + kChunk <= count; i += kChunk) {
    for (std::size_t block = 0; block < kChunkBlocks; ++block) {
      GeneralBlock<Isa>(chunk, block, values + i + block * Isa::kWidth, separator);
    }
    for (std::size_t block = 0; block < kChunkBlocks; ++block) {
      for (unsigned lanes = chunk.scalar_lanes[block]; lanes != 0; lanes &= lanes - 1) {
        const std::size_t at = block * Isa::kWidth + static_cast<std::size_t>(__builtin_ctz(lanes));
        char* const text = chunk.scalar_texts[at];
        chunk.scalar_lengths[at] =
            static_cast<std::uint8_t>(FloatToStr_to(text, values[i + at], settings) - text);
      }
    }
    for (std::size_t block = 0; block < kChunkBlocks; ++block) {
      const unsigned lanes = chunk.scalar_lanes[block];
      for (std::size_t lane = 0; lane < Isa::kWidth; ++lane) {
        const std::size_t at = block * Isa::kWidth + lane;
        if ((lanes >> lane & 1) != 0) [[unlikely]] {
          __builtin_memcpy(out, chunk.scalar_texts[at], kMaxGeneralFormLength);
          out += chunk.scalar_lengths[at];
          *out++ = delimiter;
        } else {
          out = EmitGeneral(out, chunk.sources[at], chunk.exponent_indices[at], chunk.negative[at],
                            delimiter);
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

}  // namespace realtext::detail::simd
