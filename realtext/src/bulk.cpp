// SPDX-License-Identifier: MIT
// The bulk writers' scalar path and the choice of path.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bulk_kernels.h"
#include "processor.h"
#include "realtext/writers.h"

namespace realtext {
namespace {

using detail::BulkKernel;
using detail::FindBulkKernel;

// Each call returns the end of its text, which is where the next one starts, so the texts lie back
// to back with no terminator. A count of 0 returns out unchanged.
char* ScalarDefaultForms(char* out, const Single* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out = str_real_to(out, values[i]);
  return out;
}

char* ScalarGeneralForms(char* out, const Single* values, std::size_t count, char delimiter,
                         const TFormatSettings& settings) {
  // FloatToStr_to may scribble past the end it returns, so the delimiter must be stored after the
  // call, and the next text then overwrites the leftovers. For 200 with ',' out advances by 4,
  // though 17 bytes may have been touched. Each value advances out by at most 18, which keeps the
  // full room ahead of every later one. The last text gets its delimiter too.
  for (std::size_t i = 0; i < count; ++i) {
    out = FloatToStr_to(out, values[i], settings);
    *out++ = delimiter;
  }
  return out;
}

// The kernel for a SIMD path; nullptr for the scalar one.
const BulkKernel* KernelFor(BulkPath path) {
  // Scalar must leave here, because FindBulkKernel also answers nullptr for it and the check below
  // would throw.
  if (path == BulkPath::Scalar) return nullptr;
  const BulkKernel* kernel = FindBulkKernel(path);
  if (kernel == nullptr) {
    throw std::invalid_argument("realtext: the bulk path " + std::string(BulkPathName(path)) +
                                " is not available on this processor or in this build");
  }
  return kernel;
}

}  // namespace

const BulkKernel* detail::FindBulkKernel(BulkPath path) {
  // Stays false for Scalar and for a value outside the enumeration, so neither gets a kernel.
  bool runs = false;
  switch (path) {
    case BulkPath::Avx2:
      runs = processor_choice.avx2;
      break;
    case BulkPath::Avx512:
      runs = processor_choice.avx512;
      break;
    case BulkPath::Scalar:
      break;
  }
  return runs ? BuiltBulkKernel(path) : nullptr;
}

std::vector<BulkPath> SupportedBulkPaths() {
  std::vector<BulkPath> paths{BulkPath::Scalar};
  // Listed slowest to fastest, to keep the fastest path last; FastestBulkPath tries the same two
  // in reverse and must agree.
  for (const BulkPath path : {BulkPath::Avx2, BulkPath::Avx512}) {
    if (FindBulkKernel(path) != nullptr) paths.push_back(path);
  }
  return paths;
}

// Without SupportedBulkPaths' vector, which could throw.
BulkPath FastestBulkPath() noexcept {
  if (FindBulkKernel(BulkPath::Avx512) != nullptr) return BulkPath::Avx512;
  if (FindBulkKernel(BulkPath::Avx2) != nullptr) return BulkPath::Avx2;
  return BulkPath::Scalar;
}

std::string_view BulkPathName(BulkPath path) noexcept {
  switch (path) {
    case BulkPath::Scalar:
      return "scalar";
    case BulkPath::Avx2:
      return "avx2";
    case BulkPath::Avx512:
      return "avx512";
  }
  // Reached only by a value cast from outside the enumeration, for which KernelFor still needs a
  // name in its message.
  return "unknown";
}

char* str_real_n(char* out, const Single* values, std::size_t count, BulkPath path) {
  // An unavailable path throws here, before anything is written to out.
  if (const BulkKernel* kernel = KernelFor(path)) return kernel->default_forms(out, values, count);
  return ScalarDefaultForms(out, values, count);
}

// The fastest path is one the processor has, so these do not reach KernelFor's throw.
char* str_real_n(char* out, const Single* values, std::size_t count) noexcept {
  // When the fastest path is Scalar this lookup gives nullptr, and the scalar loop below runs.
  if (const BulkKernel* kernel = FindBulkKernel(FastestBulkPath())) {
    return kernel->default_forms(out, values, count);
  }
  return ScalarDefaultForms(out, values, count);
}

char* FloatToStr_n(char* out, const Single* values, std::size_t count, char delimiter,
                   const TFormatSettings& settings, BulkPath path) {
  if (const BulkKernel* kernel = KernelFor(path)) {
    return kernel->general_forms(out, values, count, delimiter, settings);
  }
  return ScalarGeneralForms(out, values, count, delimiter, settings);
}

char* FloatToStr_n(char* out, const Single* values, std::size_t count, char delimiter,
                   const TFormatSettings& settings) noexcept {
  if (const BulkKernel* kernel = FindBulkKernel(FastestBulkPath())) {
    return kernel->general_forms(out, values, count, delimiter, settings);
  }
  return ScalarGeneralForms(out, values, count, delimiter, settings);
}

}  // namespace realtext
