// SPDX-License-Identifier: MIT
// What the bulk writers (bulk.cpp) dispatch to: a SIMD kernel per instruction set, each in a
// file of its own compiled for that set. Which of them this build has is chosen in CMake, which
// the processor can run by processor.h.
#pragma once

#include <cstddef>

#include "realtext/writers.h"

namespace realtext::detail {

struct BulkKernel {
  // The values of one block, the kernel's vector of 32-bit lanes: 8 for AVX2, 16 for AVX-512,
  // taken from the instruction set the kernel is compiled from, so that it tells which kernel
  // a path has.
  std::size_t block_values;
  char* (*default_forms)(char* out, const Single* values, std::size_t count);
  char* (*general_forms)(char* out, const Single* values, std::size_t count, char delimiter,
                         const TFormatSettings& settings);
};

// The kernel this build has for a SIMD path, whether or not the processor can run it; nullptr
// when it has none, and for BulkPath::Scalar.
const BulkKernel* BuiltBulkKernel(BulkPath path);

// The same where processor_choice says the processor can run it, nullptr otherwise.
const BulkKernel* FindBulkKernel(BulkPath path);

}  // namespace realtext::detail
