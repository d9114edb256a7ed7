// SPDX-License-Identifier: MIT
// The bulk writers' kernel for AVX2: four values per 256-bit vector. Compiled with -mavx2
// (realtext/CMakeLists.txt) and run only where bulk_x86.cpp finds AVX2.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "bulk_kernels.h"
#include "bulk_simd.h"

namespace realtext::detail {
namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 4;
  typedef std::uint64_t U64 __attribute__((vector_size(32)));
  typedef std::int64_t I64 __attribute__((vector_size(32)));
  typedef std::uint32_t U32 __attribute__((vector_size(32)));
  typedef std::uint16_t U16 __attribute__((vector_size(32)));

  static U64 LoadBits(const Single* values) {
    return U64(_mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values))));
  }
  // A table of whole words, by each lane's index.
  static U64 Lookup(const std::uint64_t (&table)[simd::kScaleEntries], U64 index) {
    return U64(
        _mm256_i64gather_epi64(reinterpret_cast<const long long*>(table), __m256i(index), 8));
  }
  // The products of the low 32 bits of each lane.
  static U64 Multiply32(U64 a, U64 b) { return U64(_mm256_mul_epu32(__m256i(a), __m256i(b))); }
  static unsigned LaneBits(I64 mask) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(__m256i(mask))));
  }
  // first[i] and second[i] side by side for each lane i: 16 bytes per lane.
  static void StoreInterleaved(char* out, U64 first, U64 second) {
    const __m256i even = _mm256_unpacklo_epi64(__m256i(first), __m256i(second));  // lanes 0, 2
    const __m256i odd = _mm256_unpackhi_epi64(__m256i(first), __m256i(second));   // lanes 1, 3
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permute2x128_si256(even, odd, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                        _mm256_permute2x128_si256(even, odd, 0x31));
  }
};

}  // namespace

extern const BulkKernel kAvx2Kernel{.default_forms = simd::DefaultForms<Avx2>,
                                    .general_forms = simd::GeneralForms<Avx2>};

}  // namespace realtext::detail
