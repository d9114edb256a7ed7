// SPDX-License-Identifier: MIT
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "realtext/realtext.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"

namespace {

using realtext::Single;
using shapes::TRectangle;
using shapes::TShape;

constexpr Single kInf = std::numeric_limits<Single>::infinity();
constexpr Single kNaN = std::numeric_limits<Single>::quiet_NaN();

// Every call goes through the abstract type, as the program makes it.
struct Through {
  explicit Through(std::unique_ptr<TRectangle> rectangle)
      : owner(std::move(rectangle)), shape(*owner) {}
  std::unique_ptr<TRectangle> owner;
  const TShape& shape;
};

Through Rectangle(Single a, Single b) { return Through(TRectangle::Create(a, b)); }

constexpr std::uint32_t Bits(Single value) { return std::bit_cast<std::uint32_t>(value); }

struct AreaCase {
  Single side_a;
  Single side_b;
  std::uint32_t area_bits;  // compared bit for bit, so NaN and signed zero count
  const char* print;
};

class Shapes : public ::testing::TestWithParam<AreaCase> {
 protected:
  // The program's traps are on: an operation that should trap would end this test with 217.
  static void SetUpTestSuite() { runtime::SetUpFloatingPoint(); }
  void SetUp() override { realtext::DefaultFormatSettings = realtext::TFormatSettings{}; }
};

TEST_P(Shapes, AreaAndPrintThroughTheAbstractType) {
  const AreaCase& c = GetParam();
  const Through r = Rectangle(c.side_a, c.side_b);
  EXPECT_EQ(Bits(r.shape.GetArea()), c.area_bits);
  EXPECT_EQ(r.shape.Print(), c.print);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, Shapes,
    ::testing::Values(
        AreaCase{10.0f, 20.0f, Bits(200.0f), "Rectangle: 10 20"},
        AreaCase{20.0f, 10.0f, Bits(200.0f), "Rectangle: 20 10"},
        // One rounding of the exact product of the stored singles: 2.5 x 0x3DCCCCCD is
        // 0.2500000037252902984619140625, an eighth of an ulp above 0.25 (0x3E800000).
        AreaCase{2.5f, 0.1f, 0x3E80'0000u, "Rectangle: 2.5 0.1000000015"},
        AreaCase{-3.0f, 4.0f, Bits(-12.0f), "Rectangle: -3 4"},
        AreaCase{0.0f, 5.0f, Bits(0.0f), "Rectangle: 0 5"},
        AreaCase{-0.0f, 5.0f, Bits(-0.0f), "Rectangle: -0 5"},
        AreaCase{kInf, 2.0f, Bits(kInf), "Rectangle: +Inf 2"},
        AreaCase{-kInf, 2.0f, Bits(-kInf), "Rectangle: -Inf 2"},
        AreaCase{kNaN, 2.0f, Bits(kNaN), "Rectangle: Nan 2"},
        // Too small for the single range: zero or a subnormal, without a trap.
        AreaCase{0x1p-80f, 0x1p-80f, Bits(0.0f), "Rectangle: 8.271806126E-25 8.271806126E-25"},
        AreaCase{0x1p-70f, 0x1p-70f, 0x0000'0200u,
                 "Rectangle: 8.470329473E-22 8.470329473E-22"}));  // 2^-140

TEST_F(Shapes, PrintUsesTheCapturedSeparator) {
  realtext::DefaultFormatSettings.DecimalSeparator = ',';
  EXPECT_EQ(Rectangle(2.5f, 0.1f).shape.Print(), "Rectangle: 2,5 0,1000000015");
  EXPECT_EQ(Rectangle(10.0f, 20.0f).shape.Print(), "Rectangle: 10 20");
}

// The sides as bit patterns, up to Create: a copy of a signalling NaN through the x87 unit (the
// i386 build) would quieten it, and raise invalid before the program's own operations.
struct TrapCase {
  std::uint32_t side_a;
  std::uint32_t side_b;
  const char* report;
};

class ShapesTrap : public ::testing::TestWithParam<TrapCase> {};

// "threadsafe" runs the child as a fresh run of the binary; under an emulator that exec fails,
// and the child is forked only ("fast"). The build says which (tests/CMakeLists.txt).
void UseTheBuildsDeathTestStyle() { GTEST_FLAG_SET(death_test_style, SHAPES_DEATH_TEST_STYLE); }

// As the program does it: the product, then the check of the flags, which ends the run where the
// unit accepted the traps and did not take them. The sides pass through volatile so the compiler
// cannot fold the product away.
[[noreturn]] void AreaThenExit(std::uint32_t a, std::uint32_t b) {
  runtime::SetUpFloatingPoint();
  volatile std::uint32_t side_a = a;
  volatile std::uint32_t side_b = b;
  const Through r = Rectangle(std::bit_cast<Single>(side_a), std::bit_cast<Single>(side_b));
  const std::uint32_t area = Bits(r.shape.GetArea());
  runtime::CheckFloatingPoint();
  std::exit(area == 0x1234'5678u ? 1 : 0);  // the area is used, whatever it is
}

// The target's own: MIPS's legacy encoding (mipsel, mips64el) has the quiet bit the other way
// round, so 0x7FA00000, a signalling NaN elsewhere, is a quiet one there.
constexpr std::uint32_t kSignallingNaN = Bits(std::numeric_limits<Single>::signaling_NaN());

TEST_P(ShapesTrap, EndsTheRunWithAReportAndStatus217) {
  UseTheBuildsDeathTestStyle();
  const TrapCase& c = GetParam();
  EXPECT_EXIT(AreaThenExit(c.side_a, c.side_b), ::testing::ExitedWithCode(217), c.report);
}

INSTANTIATE_TEST_SUITE_P(
    Products, ShapesTrap,
    ::testing::Values(
        TrapCase{Bits(3e38f), Bits(10.0f), "shapes: unhandled error: floating-point overflow"},
        TrapCase{Bits(-3e38f), Bits(10.0f), "shapes: unhandled error: floating-point overflow"},
        TrapCase{Bits(kInf), Bits(0.0f),
                 "shapes: unhandled error: invalid floating-point operation"},
        TrapCase{Bits(0.0f), Bits(-kInf),
                 "shapes: unhandled error: invalid floating-point operation"},
        TrapCase{kSignallingNaN, Bits(2.0f),
                 "shapes: unhandled error: invalid floating-point operation"},
        TrapCase{Bits(2.0f), kSignallingNaN | 0x8000'0000u,
                 "shapes: unhandled error: invalid floating-point operation"}));

TEST(ShapesTrap, ProductsThatNeedNoTrapStillExitNormally) {
  // The same death-test route as above, to show it is the product that makes the 217.
  UseTheBuildsDeathTestStyle();
  EXPECT_EXIT(AreaThenExit(Bits(kInf), Bits(3.0f)), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(AreaThenExit(Bits(kNaN), Bits(3.0f)), ::testing::ExitedWithCode(0), "");
  // The largest finite product, rounded once to single: FLT_MAX itself, no overflow.
  EXPECT_EXIT(AreaThenExit(Bits(0x1p64f), Bits(0x1.fffffep63f)), ::testing::ExitedWithCode(0), "");
  // Underflow and inexact stay quiet, on the check's route as well as the traps'.
  EXPECT_EXIT(AreaThenExit(Bits(0x1p-80f), Bits(0x1p-80f)), ::testing::ExitedWithCode(0), "");
}

}  // namespace
