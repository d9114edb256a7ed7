// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "realtext/realtext.h"
#include "shapes/shapes.h"

namespace {

// What the user's locale, as ctest sets it for this run, must give.
struct LocaleCase {
  std::string_view lc_all;
  char separator;
};

constexpr LocaleCase kLocales[] = {
    {"de_DE.UTF-8", ','},
    {"fr_FR.UTF-8", ','},
    {"en_US.UTF-8", '.'},
};

// Matches LC_ALL by its exact name: de_DE.UTF-8 gives ',', while an unset or unlisted name gives
// 0, which SetUp turns into a failure.
char ExpectedSeparator() {
  const char* lc_all = std::getenv("LC_ALL");
  if (lc_all == nullptr) return 0;
  for (const LocaleCase& c : kLocales) {
    if (c.lc_all == lc_all) return c.separator;
  }
  return 0;
}

class Separator : public ::testing::Test {
 protected:
  void SetUp() override {
    expected_ = ExpectedSeparator();
    // A failure here leaves SetUp before the capture; GoogleTest then skips the test body but
    // still runs TearDown.
    ASSERT_NE(expected_, 0) << "run under ctest, which sets LC_ALL to one of the known locales";
    // Reset first, or a separator left in these shared settings could pass for a freshly captured
    // one.
    realtext::DefaultFormatSettings = {};
    realtext::CaptureDecimalSeparator();
  }
  void TearDown() override { realtext::DefaultFormatSettings = {}; }

  char expected_ = 0;
};

TEST_F(Separator, IsTheUsersDecimalSymbol) {
  EXPECT_EQ(realtext::DefaultFormatSettings.DecimalSeparator, expected_);
  EXPECT_EQ(::GetThreadLocale(), ::GetUserDefaultLCID())
      << "the user's locale becomes the thread's";
}

TEST_F(Separator, ReachesOnlyTheGeneralForm) {
  const std::string sep(1, expected_);
  EXPECT_EQ(realtext::FloatToStr(2.5f), "2" + sep + "5");
  // The single nearest 1e-5 lies just below it, at 9.999999747E-06; exponent -6 is too small for
  // positional notation, so the separator follows the first digit.
  EXPECT_EQ(realtext::FloatToStr(1e-5f), "9" + sep + "999999747E-6");
  EXPECT_EQ(realtext::str_real(2.5f), " 2.500000000E+00");
  EXPECT_EQ(realtext::str_real(200.0f), " 2.000000000E+02");
  // The second number is 0.1f rounded to ten significant digits, 1.000000015E-01, in positional
  // notation.
  EXPECT_EQ(shapes::TRectangle::Create(2.5f, 0.1f)->Print(),
            "Rectangle: 2" + sep + "5 0" + sep + "1000000015");
}

}  // namespace
