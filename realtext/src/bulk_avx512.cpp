// SPDX-License-Identifier: MIT
// The bulk writers' kernel for AVX-512: sixteen values per block, in 32-bit lanes of one vector
// and in two vectors of eight doubles. Compiled with -mavx512f -mavx512bw -mavx512dq
// -mavx512vl (realtext/CMakeLists.txt) and run only where bulk_x86.cpp finds all four.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "bulk_kernels.h"
#include "bulk_simd.h"

namespace realtext::detail {
namespace {

struct Avx512 {
  static constexpr std::size_t kWidth = 16;
  using U32 [[gnu::vector_size(64)]] = std::uint32_t;
  using I32 [[gnu::vector_size(64)]] = std::int32_t;
  using U64 [[gnu::vector_size(64)]] = std::uint64_t;
  using I64 [[gnu::vector_size(64)]] = std::int64_t;
  using F64 [[gnu::vector_size(64)]] = double;
  using U16 [[gnu::vector_size(64)]] = std::uint16_t;
  using U8 [[gnu::vector_size(64)]] = std::uint8_t;

  // GCC 12's unmasked forms of some of these start from an "undefined" vector that its own
  // -Wuninitialized then reports; the masked forms with every lane on are the same
  // instructions.
  static constexpr __mmask8 kAll8 = 0xFF;
  static constexpr __mmask16 kAll16 = 0xFFFF;

  static U32 LoadBits(const Single* values) {
    static constexpr auto kOrder = [] {
      std::uint32_t order[16]{};
      for (std::size_t lane = 0; lane < 16; ++lane) {
        order[lane] = static_cast<std::uint32_t>(simd::ValueOfLane<Avx512>(lane));
      }
      return std::to_array(order);
    }();
    return U32(_mm512_maskz_permutexvar_epi32(kAll16, _mm512_loadu_si512(kOrder.data()),
                                              _mm512_loadu_si512(values)));
  }
  // A block's lanes in the order of its values.
  static U32 ValueOrder(U32 lanes) {
    static constexpr auto kLanes = [] {
      std::array<std::uint32_t, 16> order{};
      for (std::size_t value = 0; value < 16; ++value) {
        order[value] = static_cast<std::uint32_t>(simd::LaneOfValue<Avx512>(value));
      }
      return order;
    }();
    return U32(
        _mm512_maskz_permutexvar_epi32(kAll16, _mm512_loadu_si512(kLanes.data()), __m512i(lanes)));
  }
  static __m256i Half(U32 v, std::size_t half) {
    return half == 0 ? _mm512_maskz_extracti32x8_epi32(kAll8, __m512i(v), 0)
                     : _mm512_maskz_extracti32x8_epi32(kAll8, __m512i(v), 1);
  }
  static F64 ToDoubles(U32 bits, std::size_t half) {
    return F64(_mm512_maskz_cvtps_pd(kAll8, _mm256_castsi256_ps(Half(bits, half))));
  }
  static U64 Widen(U32 v, std::size_t half) {
    return U64(_mm512_maskz_cvtepu32_epi64(kAll8, Half(v, half)));
  }
  // Each 64-bit lane of `low` with its top 16 bits the half's 32-bit lanes of `words`, each
  // below 2^16.
  static U64 WithHighWords(U64 low, U32 words, std::size_t half) {
    return U64(
        _mm512_mask_blend_epi16(0x8888'8888u, __m512i(low), __m512i(Widen(words, half) << 48)));
  }
  // Two vectors of 64-bit masks as one of 32-bit masks, in the lanes' order: their low words.
  static I32 Narrow(I64 low, I64 high) {
    const __m512i words =
        _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
    return I32(_mm512_permutex2var_epi32(__m512i(low), words, __m512i(high)));
  }
  // 10^n for each half's lanes, as 10^(n mod 16) * 10^(16 floor(n / 16)): two one-register
  // permutes and a multiply, one rounding more than the table's. Exact where the table is:
  // 10^0..10^15 times 1, and 10^16..10^22 as exact 10^16 times exact 10^0..10^6.
  static void LookupPowers(const Single*, U32 power_index, F64* halves) {
    const double* powers = simd::kScaleTables.powers;
    static_assert(simd::kPowerBias == 32);
    for (std::size_t half = 0; half < 2; ++half) {
      const U64 index = Widen(power_index, half);
      const __m512d units = _mm512_permutex2var_pd(_mm512_loadu_pd(powers + 32), __m512i(index),
                                                   _mm512_loadu_pd(powers + 40));
      const __m512d sixteens = _mm512_maskz_permutexvar_pd(
          kAll8, __m512i(index >> 4),
          _mm512_set_pd(0, 0, 0, powers[64], powers[48], powers[32], powers[16], powers[0]));
      halves[half] = F64(units) * F64(sixteens);
    }
  }
  // Unoptimised, GCC's headers make the roundscale intrinsics macros that pass the __mmask8
  // to a builtin taking a char, which -Wsign-conversion reports in this file for all-ones.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
  static F64 RoundEven(F64 x) {
    return F64(_mm512_maskz_roundscale_pd(kAll8, __m512d(x),
                                          _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
  }
  static F64 Floor(F64 x) {
    return F64(
        _mm512_maskz_roundscale_pd(kAll8, __m512d(x), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  }
#pragma GCC diagnostic pop
  static F64 Fma(F64 a, F64 b, F64 c) {
    return F64(_mm512_fmadd_pd(__m512d(a), __m512d(b), __m512d(c)));
  }
  static U16 MulHigh16(U16 a, U16 b) { return U16(_mm512_mulhi_epu16(__m512i(a), __m512i(b))); }
  static U16 MulLow16(U16 a, U16 b) { return U16(_mm512_mullo_epi16(__m512i(a), __m512i(b))); }
  static U16 UnpackLow16(U16 a, U16 b) {
    return U16(_mm512_unpacklo_epi16(__m512i(a), __m512i(b)));
  }
  static U16 UnpackHigh16(U16 a, U16 b) {
    return U16(_mm512_unpackhi_epi16(__m512i(a), __m512i(b)));
  }
  static U8 Shuffle8(U8 bytes, U8 control) {
    return U8(_mm512_shuffle_epi8(__m512i(bytes), __m512i(control)));
  }
  static void Store(char* out, U8 bytes) { _mm512_storeu_si512(out, __m512i(bytes)); }
  static unsigned LaneBits32(I32 mask) { return _mm512_movepi32_mask(__m512i(mask)); }
  static unsigned LaneBits64(I64 mask) { return _mm512_movepi64_mask(__m512i(mask)); }
};

}  // namespace

extern const BulkKernel kAvx512Kernel{.block_values = Avx512::kWidth,
                                      .default_forms = simd::DefaultForms<Avx512>,
                                      .general_forms = simd::GeneralForms<Avx512>};

}  // namespace realtext::detail
