// SPDX-License-Identifier: MIT
// What the bulk writers (bulk.cpp) dispatch to: a SIMD kernel per instruction set, each in a
// file of its own compiled for that set, and the one function that says which of them the
// processor can run. The processor-specific files are chosen in CMake.
#pragma once

#include <cstddef>

#include "realtext/writers.h"

namespace realtext::detail {

struct BulkKernel {
  char* (*default_forms)(char* out, const Single* values, std::size_t count);
  char* (*general_forms)(char* out, const Single* values, std::size_t count, char delimiter,
                         char separator);
};

// The kernel of a SIMD path, or nullptr when this build has none for it or the processor
// cannot run it. Never asked for BulkPath::Scalar.
const BulkKernel* FindBulkKernel(BulkPath path);

}  // namespace realtext::detail
