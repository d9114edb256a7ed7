// SPDX-License-Identifier: MIT
// The bulk writers' kernel for AVX-512: eight values per 512-bit vector. Compiled with
// -mavx512f -mavx512bw -mavx512dq -mavx512vl (realtext/CMakeLists.txt) and run only where
// bulk_x86.cpp finds all four.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "bulk_kernels.h"
#include "bulk_simd.h"

namespace realtext::detail {
namespace {

struct Avx512 {
  static constexpr std::size_t kWidth = 8;
  typedef std::uint64_t U64 __attribute__((vector_size(64)));
  typedef std::int64_t I64 __attribute__((vector_size(64)));
  typedef std::uint32_t U32 __attribute__((vector_size(64)));
  typedef std::uint16_t U16 __attribute__((vector_size(64)));

  // GCC 12's unmasked forms of these start from an "undefined" vector that its own
  // -Wuninitialized then reports; the masked forms with every lane on are the same
  // instructions.
  static constexpr __mmask8 kAll = 0xFF;
  static U64 LoadBits(const Single* values) {
    return U64(_mm512_maskz_cvtepu32_epi64(
        kAll, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values))));
  }
  // A table of whole words, by each lane's index, without a gather: a two-vector permute
  // reaches 16 words, and the five of them are merged by which 16 the index falls in.
  static U64 Lookup(const std::uint64_t (&table)[simd::kScaleEntries], U64 index) {
    static_assert(simd::kScaleEntries == 80);
    const auto i = __m512i(index);
    const auto part = [&](std::size_t first) {
      return _mm512_permutex2var_epi64(_mm512_loadu_si512(table + first), i,
                                       _mm512_loadu_si512(table + first + 8));
    };
    __m512i words = part(0);
    for (std::size_t first = 16; first < simd::kScaleEntries; first += 16) {
      words = _mm512_mask_mov_epi64(
          words, _mm512_cmpge_epu64_mask(i, _mm512_set1_epi64(static_cast<long long>(first))),
          part(first));
    }
    return U64(words);
  }
  static U64 Multiply32(U64 a, U64 b) {
    return U64(_mm512_maskz_mul_epu32(kAll, __m512i(a), __m512i(b)));
  }
  static unsigned LaneBits(I64 mask) { return _mm512_movepi64_mask(__m512i(mask)); }
  static void StoreInterleaved(char* out, U64 first, U64 second) {
    const __m512i low = _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i high = _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi64(__m512i(first), low, __m512i(second)));
    _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi64(__m512i(first), high, __m512i(second)));
  }
};

}  // namespace

extern const BulkKernel kAvx512Kernel{.default_forms = simd::DefaultForms<Avx512>,
                                      .general_forms = simd::GeneralForms<Avx512>};

}  // namespace realtext::detail
