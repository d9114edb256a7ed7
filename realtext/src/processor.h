// SPDX-License-Identifier: MIT
// What the writers choose by on the processor they run on: whether the general form counts its
// significant digits with LZCNT, and which SIMD kernels the bulk writers may take. Decided once,
// here, for the writers of one value and the bulk writers alike, from the bits of CPUID alone.
#pragma once

#include <cstdint>

namespace realtext::detail {

struct ProcessorChoice {
  bool lzcnt = false;   // x86-64: the general form's count by LZCNT, not the portable scan
  bool avx2 = false;    // the AVX2 kernel can run
  bool avx512 = false;  // the AVX-512 kernel can run
};

// The choice for this processor, made from CPUID when the library is loaded (bulk_x86.cpp), or
// the nothing of bulk_none.cpp where there is no x86 kernel. Until it is made (a caller in
// another file's static initialiser) it is all false: the portable scan and the scalar path,
// slower but right on any processor.
extern const ProcessorChoice processor_choice;

// What the choice is made from. Leaf 1's ECX, leaf 7's EBX (subleaf 0), leaf 0x8000'0001's ECX,
// and XCR0 as XGETBV reads it, which says which registers the operating system saves across a
// switch of threads (0 where OSXSAVE is clear and XGETBV may not be run).
struct CpuidBits {
  std::uint32_t basic_ecx = 0;
  std::uint32_t structured_ebx = 0;
  std::uint32_t extended_ecx = 0;
  std::uint64_t xcr0 = 0;
};

namespace cpuid {
inline constexpr std::uint32_t kFma = 1u << 12;      // leaf 1 ECX
inline constexpr std::uint32_t kOsxsave = 1u << 27;  // leaf 1 ECX
inline constexpr std::uint32_t kAvx = 1u << 28;      // leaf 1 ECX
inline constexpr std::uint32_t kBmi1 = 1u << 3;      // leaf 7 EBX
inline constexpr std::uint32_t kAvx2 = 1u << 5;
inline constexpr std::uint32_t kBmi2 = 1u << 8;
inline constexpr std::uint32_t kAvx512F = 1u << 16;
inline constexpr std::uint32_t kAvx512Dq = 1u << 17;
inline constexpr std::uint32_t kAvx512Bw = 1u << 30;
inline constexpr std::uint32_t kAvx512Vl = 1u << 31;
inline constexpr std::uint32_t kLzcnt = 1u << 5;  // leaf 0x8000'0001 ECX (ABM)
// XCR0: SSE and AVX state (XMM, YMM), and AVX-512's (the mask registers, ZMM0..15's upper
// halves, ZMM16..31).
inline constexpr std::uint64_t kYmmState = 0b110;
inline constexpr std::uint64_t kZmmState = 0b1110'0110;
}  // namespace cpuid

constexpr ProcessorChoice ChoiceFor(const CpuidBits& bits) {
  const auto has = [](std::uint32_t word, std::uint32_t mask) { return (word & mask) == mask; };
  const std::uint64_t saved = has(bits.basic_ecx, cpuid::kOsxsave) ? bits.xcr0 : 0;
  ProcessorChoice choice;
  choice.lzcnt = has(bits.extended_ecx, cpuid::kLzcnt);
  // Both kernels' files are compiled for LZCNT, BMI1 and BMI2 as well (every processor with AVX2
  // has them, but none is implied by it), and the AVX2 kernel's exact products need FMA.
  choice.avx2 = choice.lzcnt && has(bits.basic_ecx, cpuid::kAvx | cpuid::kFma) &&
                has(bits.structured_ebx, cpuid::kAvx2 | cpuid::kBmi1 | cpuid::kBmi2) &&
                (saved & cpuid::kYmmState) == cpuid::kYmmState;
  // The AVX-512 kernel's file is compiled for F, BW, DQ and VL, any of which the compiler may
  // use, and -mavx512f implies AVX2 and FMA.
  choice.avx512 = choice.avx2 &&
                  has(bits.structured_ebx,
                      cpuid::kAvx512F | cpuid::kAvx512Dq | cpuid::kAvx512Bw | cpuid::kAvx512Vl) &&
                  (saved & cpuid::kZmmState) == cpuid::kZmmState;
  return choice;
}

}  // namespace realtext::detail
