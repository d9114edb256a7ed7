// SPDX-License-Identifier: MIT
// Which writers run where: the choice made from CPUID's bits, for processors no machine here
// has; the kernel each bulk path names; and, under qemu's CPU models, the choice this process
// made on the processor it ran on.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "bulk_kernels.h"
#include "processor.h"
#include "realtext/writers.h"

namespace {

using realtext::BulkPath;
using realtext::detail::ChoiceFor;
using realtext::detail::CpuidBits;
using realtext::detail::ProcessorChoice;

// Processors as CPUID describes them, and what each may run. The bits as the processor
// manuals number them, not from processor.h, so that a wrong bit there shows.
constexpr std::uint32_t Bit(int n) { return std::uint32_t{1} << n; }
// Leaf 1 ECX: FMA 12, OSXSAVE 27, AVX 28.
constexpr std::uint32_t kFma = Bit(12);
constexpr std::uint32_t kOsxsave = Bit(27);
constexpr std::uint32_t kAvxFma = Bit(28) | kFma | kOsxsave;
// Leaf 7 EBX: BMI1 3, AVX2 5, BMI2 8, AVX512F 16, AVX512DQ 17, AVX512BW 30, AVX512VL 31.
constexpr std::uint32_t kBmi1 = Bit(3);
constexpr std::uint32_t kBmi2 = Bit(8);
constexpr std::uint32_t kAvx2Bmi = kBmi1 | Bit(5) | kBmi2;
constexpr std::uint32_t kAvx512Dq = Bit(17);
constexpr std::uint32_t kAvx512Bw = Bit(30);
constexpr std::uint32_t kAvx512Vl = Bit(31);
constexpr std::uint32_t kAvx512 = kAvx2Bmi | Bit(16) | kAvx512Dq | kAvx512Bw | kAvx512Vl;
// Leaf 0x8000'0001 ECX: LZCNT (ABM) 5.
constexpr std::uint32_t kLzcnt = Bit(5);
// XCR0: x87, SSE, AVX state; and AVX-512's: opmask, ZMM_Hi256, Hi16_ZMM.
constexpr std::uint64_t kYmm = 0b111;
constexpr std::uint64_t kZmm = 0b1110'0111;

struct Processor {
  const char* name;
  CpuidBits bits;
  ProcessorChoice choice;  // lzcnt, avx2, avx512
};

const Processor kProcessors[] = {
    {"nothing", {}, {false, false, false}},
    {"SSE4.2, no LZCNT (Nehalem)", {1u << 20, 0, 0, 0}, {false, false, false}},
    {"LZCNT, no AVX (Barcelona)", {0, 0, kLzcnt, 0}, {true, false, false}},
    {"AVX2 (Haswell)", {kAvxFma, kAvx2Bmi, kLzcnt, kYmm}, {true, true, false}},
    {"AVX2 without LZCNT", {kAvxFma, kAvx2Bmi, 0, kYmm}, {false, false, false}},
    {"AVX2 without FMA", {kAvxFma & ~kFma, kAvx2Bmi, kLzcnt, kYmm}, {true, false, false}},
    {"AVX2 without BMI2", {kAvxFma, kAvx2Bmi & ~kBmi2, kLzcnt, kYmm}, {true, false, false}},
    {"AVX2, the system saving no YMM", {kAvxFma, kAvx2Bmi, kLzcnt, 0b011}, {true, false, false}},
    {"AVX2, XGETBV not enabled (no OSXSAVE)",
     {kAvxFma & ~kOsxsave, kAvx2Bmi, kLzcnt, kYmm},
     {true, false, false}},
    {"AVX-512 F, BW, DQ, VL (Skylake-X)", {kAvxFma, kAvx512, kLzcnt, kZmm}, {true, true, true}},
    {"AVX-512F without BW (Knights Landing)",
     {kAvxFma, kAvx512 & ~kAvx512Bw, kLzcnt, kZmm},
     {true, true, false}},
    {"AVX-512 without DQ", {kAvxFma, kAvx512 & ~kAvx512Dq, kLzcnt, kZmm}, {true, true, false}},
    {"AVX-512 without VL", {kAvxFma, kAvx512 & ~kAvx512Vl, kLzcnt, kZmm}, {true, true, false}},
    {"AVX-512, the system saving no ZMM", {kAvxFma, kAvx512, kLzcnt, kYmm}, {true, true, false}},
    {"AVX-512, the upper ZMM registers not saved",
     {kAvxFma, kAvx512, kLzcnt, 0b0110'0111},
     {true, true, false}},
    {"AVX-512 without AVX2's BMI", {kAvxFma, kAvx512 & ~kBmi1, kLzcnt, kZmm}, {true, false, false}},
};

TEST(ProcessorChoice, FollowsCpuidBits) {
  for (const Processor& processor : kProcessors) {
    const ProcessorChoice choice = ChoiceFor(processor.bits);
    EXPECT_EQ(choice.lzcnt, processor.choice.lzcnt) << processor.name;
    EXPECT_EQ(choice.avx2, processor.choice.avx2) << processor.name;
    EXPECT_EQ(choice.avx512, processor.choice.avx512) << processor.name;
  }
}

// Each path's kernel is the one compiled for its instruction set, told by its block's width;
// where the processor runs the path, the bulk writers take that kernel.
TEST(BulkKernels, EachPathHasItsOwnKernel) {
  const struct {
    BulkPath path;
    std::size_t block_values;
    bool runs;
  } kPaths[] = {
      {BulkPath::Avx2, 8, realtext::detail::processor_choice.avx2},
      {BulkPath::Avx512, 16, realtext::detail::processor_choice.avx512},
  };
  EXPECT_EQ(realtext::detail::BuiltBulkKernel(BulkPath::Scalar), nullptr);
  for (const auto& expected : kPaths) {
    SCOPED_TRACE(realtext::BulkPathName(expected.path));
    const realtext::detail::BulkKernel* built = realtext::detail::BuiltBulkKernel(expected.path);
    const realtext::detail::BulkKernel* found = realtext::detail::FindBulkKernel(expected.path);
    if (built == nullptr) {
      EXPECT_EQ(found, nullptr);  // no kernel of this set in the build
      continue;
    }
    EXPECT_EQ(built->block_values, expected.block_values);
    EXPECT_EQ(found, expected.runs ? built : nullptr);
  }
}

// Under `qemu-x86_64 -cpu MODEL` (tests/realtext/CMakeLists.txt) the choice made when the
// library was loaded is that model's, read from the CPUID that qemu shows.
TEST(ProcessorChoice, IsTheCpuModels) {
  const char* model = std::getenv("REALTEXT_TEST_CPU_MODEL");
  if (model == nullptr) GTEST_SKIP() << "not run under a CPU model";
  const struct {
    std::string_view name;
    ProcessorChoice choice;
    std::vector<BulkPath> paths;
  } kModels[] = {
      {"Nehalem", {false, false, false}, {BulkPath::Scalar}},
      {"Haswell", {true, true, false}, {BulkPath::Scalar, BulkPath::Avx2}},
  };
  for (const auto& expected : kModels) {
    if (expected.name != model) continue;
    const ProcessorChoice& choice = realtext::detail::processor_choice;
    EXPECT_EQ(choice.lzcnt, expected.choice.lzcnt);
    EXPECT_EQ(choice.avx2, expected.choice.avx2);
    EXPECT_EQ(choice.avx512, expected.choice.avx512);
    EXPECT_EQ(realtext::SupportedBulkPaths(), expected.paths);
    EXPECT_EQ(realtext::FastestBulkPath(), expected.paths.back());
    return;
  }
  FAIL() << "no expectations for the CPU model " << model;
}

}  // namespace
