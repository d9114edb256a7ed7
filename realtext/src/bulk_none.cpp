// SPDX-License-Identifier: MIT
// Processors without a SIMD kernel of ours: the bulk writers take the scalar path, and the
// general form's count of digits is the compiler's, which needs no choice.
#include "bulk_kernels.h"
#include "processor.h"

namespace realtext::detail {

const ProcessorChoice processor_choice{};

const BulkKernel* BuiltBulkKernel(BulkPath) { return nullptr; }

}  // namespace realtext::detail
