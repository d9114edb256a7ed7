// SPDX-License-Identifier: MIT
// The bulk writers' kernel for AVX2: eight values per block, in 32-bit lanes of one vector and
// in two vectors of four doubles. Compiled with -mavx2 -mfma (realtext/CMakeLists.txt) and run
// only where bulk_x86.cpp finds both.
#include <immintrin.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "bulk_kernels.h"
#include "bulk_simd.h"

namespace realtext::detail {
namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 8;
  using U32 [[gnu::vector_size(32)]] = std::uint32_t;
  using I32 [[gnu::vector_size(32)]] = std::int32_t;
  using U64 [[gnu::vector_size(32)]] = std::uint64_t;
  using I64 [[gnu::vector_size(32)]] = std::int64_t;
  using F64 [[gnu::vector_size(32)]] = double;
  using U16 [[gnu::vector_size(32)]] = std::uint16_t;
  using U8 [[gnu::vector_size(32)]] = std::uint8_t;

  // The values in lane order, and the lanes in the values' order: within each half the values
  // 0, 2, 1, 3, a swap of the middle two, which is its own inverse and stays within each 128-bit
  // lane, so that a shuffle by an immediate does it. The permute across the lanes that it
  // replaces took an index register, and the shuffle measured 4 % faster on the default form
  // (docs/benchmarks.md).
  static constexpr int kMiddleSwap = 0b11'01'10'00;
  static constexpr bool SwapsTheMiddle() {
    for (std::size_t lane = 0; lane < kWidth; ++lane) {
      const std::size_t within = lane % 4;
      const std::size_t source = lane - within + ((kMiddleSwap >> (2 * within)) & 3);
      if (simd::ValueOfLane<Avx2>(lane) != source || simd::LaneOfValue<Avx2>(lane) != source) {
        return false;
      }
    }
    return true;
  }
  static U32 LoadBits(const Single* values) {
    return U32(_mm256_shuffle_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)),
                                    kMiddleSwap));
  }
  // A block's lanes in the order of its values.
  static U32 ValueOrder(U32 lanes) {
    return U32(_mm256_shuffle_epi32(__m256i(lanes), kMiddleSwap));
  }
  static __m128i Half(U32 v, std::size_t half) {
    return half == 0 ? _mm256_castsi256_si128(__m256i(v)) : _mm256_extracti128_si256(__m256i(v), 1);
  }
  static F64 ToDoubles(U32 bits, std::size_t half) {
    return F64(_mm256_cvtps_pd(_mm_castsi128_ps(Half(bits, half))));
  }
  static U64 Widen(U32 v, std::size_t half) { return U64(_mm256_cvtepu32_epi64(Half(v, half))); }
  // Each 64-bit lane of `low` with its top 16 bits the half's 32-bit lanes of `words`, each
  // below 2^16: the quarters of the lanes moved up a word in the order 0, 2, 1, 3 put the half's
  // lanes where an interleave of 32-bit lanes doubles each into a 64-bit lane, and a blend of
  // words takes their tops. Six operations a block, where the widening, shift, mask and OR of
  // each half were nine.
  static U64 WithHighWords(U64 low, U32 words, std::size_t half) {
    const __m256i quarters = _mm256_permute4x64_epi64(__m256i(words << 16), 0b11'01'10'00);
    const __m256i doubled = half == 0 ? _mm256_unpacklo_epi32(quarters, quarters)
                                      : _mm256_unpackhi_epi32(quarters, quarters);
    return U64(_mm256_blend_epi16(__m256i(low), doubled, 0b1000'1000));
  }
  // Two vectors of 64-bit masks as one of 32-bit masks, in the lanes' order: the low words of
  // each 128-bit lane side by side, then their pairs in order.
  static I32 Narrow(I64 low, I64 high) {
    const __m256 words = _mm256_shuffle_ps(_mm256_castsi256_ps(__m256i(low)),
                                           _mm256_castsi256_ps(__m256i(high)), 0b10'00'10'00);
    return I32(_mm256_permute4x64_epi64(_mm256_castps_si256(words), 0b11'01'10'00));
  }
  // 10^n for each half's lanes, as SplitPower makes them, so that they are the AVX-512 kernel's
  // to the bit (and exact where the table is), by ordinary loads from a table by each value's
  // sign and biased exponent, its top nine bits: each index is a load of the value and a shift
  // in general-purpose registers, which the vector code leaves idle. On Zen 3 that measured
  // faster than a gather of the lanes' indices (two vgatherdpd a block), and than the eight
  // permutes, two blends and joins of words before them (docs/benchmarks.md).
  static void LookupPowers(const Single* values, U32, F64* halves) {
    for (std::size_t half = 0; half < 2; ++half) {
      double powers[4];
      for (std::size_t lane = 0; lane < 4; ++lane) {
        std::uint32_t bits = 0;
        __builtin_memcpy(&bits, values + simd::ValueOfLane<Avx2>(4 * half + lane), sizeof bits);
        powers[lane] = kPowersBySignAndExponent[bits >> 23];
      }
      halves[half] = F64(_mm256_set_pd(powers[3], powers[2], powers[1], powers[0]));
    }
  }
  // The power of the vector code's index for each sign and biased exponent (a zero's taken as
  // biased exponent 1's, an infinity's or NaN's as 255's, as the index is).
  static constexpr auto kPowersBySignAndExponent = [] {
    std::array<double, 512> powers{};
    for (std::uint32_t i = 0; i < powers.size(); ++i) {
      const std::uint32_t biased = i & 0xFF;
      powers[i] = simd::SplitPower(simd::PowerIndex(simd::kSmallestNormalExponent + 1) -
                                   simd::ScaleIndex(biased == 0 ? 1 : biased));
    }
    return powers;
  }();
  static F64 RoundEven(F64 x) {
    return F64(_mm256_round_pd(__m256d(x), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  }
  static F64 Floor(F64 x) {
    return F64(_mm256_round_pd(__m256d(x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  }
  static F64 Fma(F64 a, F64 b, F64 c) {
    return F64(_mm256_fmadd_pd(__m256d(a), __m256d(b), __m256d(c)));
  }
  static U16 MulHigh16(U16 a, U16 b) { return U16(_mm256_mulhi_epu16(__m256i(a), __m256i(b))); }
  static U16 MulLow16(U16 a, U16 b) { return U16(_mm256_mullo_epi16(__m256i(a), __m256i(b))); }
  static U16 UnpackLow16(U16 a, U16 b) {
    return U16(_mm256_unpacklo_epi16(__m256i(a), __m256i(b)));
  }
  static U16 UnpackHigh16(U16 a, U16 b) {
    return U16(_mm256_unpackhi_epi16(__m256i(a), __m256i(b)));
  }
  static U8 Shuffle8(U8 bytes, U8 control) {
    return U8(_mm256_shuffle_epi8(__m256i(bytes), __m256i(control)));
  }
  static void Store(char* out, U8 bytes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), __m256i(bytes));
  }
  static unsigned LaneBits32(I32 mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(__m256i(mask))));
  }
  static unsigned LaneBits64(I64 mask) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(__m256i(mask))));
  }
};
static_assert(Avx2::SwapsTheMiddle());

}  // namespace

extern const BulkKernel kAvx2Kernel{.block_values = Avx2::kWidth,
                                    .default_forms = simd::DefaultForms<Avx2>,
                                    .general_forms = simd::GeneralForms<Avx2>};

}  // namespace realtext::detail
