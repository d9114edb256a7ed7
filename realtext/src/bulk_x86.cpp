// SPDX-License-Identifier: MIT
// The x86-64 processor's choice of writers (processor.h), and the SIMD kernels this build has.
// Compiled for the baseline instruction set, as it runs before any kernel is chosen.
#include <cpuid.h>

#include "bulk_kernels.h"
#include "processor.h"

namespace realtext::detail {

extern const BulkKernel kAvx2Kernel;
extern const BulkKernel kAvx512Kernel;

namespace {

CpuidBits ReadCpuid() {
  CpuidBits bits;
  unsigned eax = 0;
  unsigned ebx = 0;
  unsigned ecx = 0;
  unsigned edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) bits.basic_ecx = ecx;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0) bits.structured_ebx = ebx;
  if (__get_cpuid(0x8000'0001u, &eax, &ebx, &ecx, &edx) != 0) bits.extended_ecx = ecx;
  // XGETBV faults where the operating system has not enabled it, which OSXSAVE tells.
  if ((bits.basic_ecx & cpuid::kOsxsave) != 0) {
    unsigned low = 0;
    unsigned high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    bits.xcr0 = std::uint64_t{high} << 32 | low;
  }
  return bits;
}

}  // namespace

// At load time rather than on first use, so that no writer pays a guard per call: what the
// processor has does not change while the program runs.
const ProcessorChoice processor_choice = ChoiceFor(ReadCpuid());

const BulkKernel* BuiltBulkKernel(BulkPath path) {
  switch (path) {
    case BulkPath::Avx2:
      return &kAvx2Kernel;
    case BulkPath::Avx512:
      return &kAvx512Kernel;
    case BulkPath::Scalar:
      break;
  }
  return nullptr;
}

}  // namespace realtext::detail
