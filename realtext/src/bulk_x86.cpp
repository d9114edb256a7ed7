// SPDX-License-Identifier: MIT
// Which SIMD kernels an x86-64 processor can run. Compiled for the baseline instruction set, as
// it runs before any kernel is chosen. __builtin_cpu_supports reads CPUID and also checks that
// the operating system saves the wide registers (XGETBV), so a feature the kernel of a virtual
// machine or an emulator leaves off is not taken.
#include <cpuid.h>

#include "bulk_kernels.h"

namespace realtext::detail {

extern const BulkKernel kAvx2Kernel;
extern const BulkKernel kAvx512Kernel;

namespace {

// Both kernels' files are also compiled for LZCNT, BMI1 and BMI2 (every processor with AVX2 has
// them, but none is implied by it), so that the general form's count of digits is one cycle and
// not BSR's four. LZCNT is read from CPUID itself: clang 14's __builtin_cpu_supports does not
// know it.
bool HasBitInstructions() {
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  const bool lzcnt =
      __get_cpuid(0x8000'0001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
  return lzcnt && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
}

// The kernel's exact products need fused multiply-adds, which AVX2 does not imply.
bool HasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && HasBitInstructions();
}

// The kernel's file is compiled for F, BW, DQ and VL, so the compiler may use any of them.
bool HasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
         HasBitInstructions();
}

}  // namespace

const BulkKernel* FindBulkKernel(BulkPath path) {
  // What the processor has does not change while the program runs: asked once.
  static const bool avx2 = HasAvx2();
  static const bool avx512 = HasAvx512();
  switch (path) {
    case BulkPath::Avx2:
      return avx2 ? &kAvx2Kernel : nullptr;
    case BulkPath::Avx512:
      return avx512 ? &kAvx512Kernel : nullptr;
    case BulkPath::Scalar:
      break;
  }
  return nullptr;
}

}  // namespace realtext::detail
