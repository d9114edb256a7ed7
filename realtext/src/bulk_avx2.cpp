// SPDX-License-Identifier: MIT
// The bulk writers' kernel for AVX2: eight values per block, in 32-bit lanes of one vector and
// in two vectors of four doubles. Compiled with -mavx2 -mfma (realtext/CMakeLists.txt) and run
// only where bulk_x86.cpp finds both.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "bulk_kernels.h"
#include "bulk_simd.h"

namespace realtext::detail {
namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 8;
  typedef std::uint32_t U32 __attribute__((vector_size(32)));
  typedef std::int32_t I32 __attribute__((vector_size(32)));
  typedef std::uint64_t U64 __attribute__((vector_size(32)));
  typedef std::int64_t I64 __attribute__((vector_size(32)));
  typedef double F64 __attribute__((vector_size(32)));
  typedef std::uint16_t U16 __attribute__((vector_size(32)));
  typedef std::uint8_t U8 __attribute__((vector_size(32)));

  static U32 LoadBits(const Single* values) {
    static constexpr auto kOrder = [] {
      std::array<std::uint32_t, 8> order{};
      for (std::size_t lane = 0; lane < 8; ++lane) {
        order[lane] = static_cast<std::uint32_t>(simd::ValueOfLane<Avx2>(lane));
      }
      return order;
    }();
    return U32(_mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values)),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kOrder.data()))));
  }
  static __m128i Half(U32 v, std::size_t half) {
    return half == 0 ? _mm256_castsi256_si128(__m256i(v)) : _mm256_extracti128_si256(__m256i(v), 1);
  }
  static F64 ToDoubles(U32 bits, std::size_t half) {
    return F64(_mm256_cvtps_pd(_mm_castsi128_ps(Half(bits, half))));
  }
  static U64 Widen(U32 v, std::size_t half) { return U64(_mm256_cvtepu32_epi64(Half(v, half))); }
  static U32 LookupThreshold(U32 index) {
    return U32(_mm256_i32gather_epi32(reinterpret_cast<const int*>(simd::kScaleTables.thresholds),
                                      __m256i(index), 4));
  }
  static F64 LookupPower(U64 index) {
    return F64(_mm256_i64gather_pd(simd::kScaleTables.powers, __m256i(index), 8));
  }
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

}  // namespace

extern const BulkKernel kAvx2Kernel{.default_forms = simd::DefaultForms<Avx2>,
                                    .general_forms = simd::GeneralForms<Avx2>};

}  // namespace realtext::detail
