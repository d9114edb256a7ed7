// SPDX-License-Identifier: MIT
// Processors without a SIMD kernel of ours: the bulk writers take the scalar path.
#include "bulk_kernels.h"

namespace realtext::detail {

const BulkKernel* FindBulkKernel(BulkPath) { return nullptr; }

}  // namespace realtext::detail
