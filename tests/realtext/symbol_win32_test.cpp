// SPDX-License-Identifier: MIT
// The separator taken from decimal symbols the user set, against the ANSI code page 1252 that
// ctest's locale for this run has. The symbol is the user's own setting, changed for the test and
// put back after; one test, so that no other process of the run reads the changed setting.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "realtext/realtext.h"

namespace {

struct SymbolCase {
  const wchar_t* symbol;
  char separator;
};

constexpr SymbolCase kSymbols[] = {
    {L",", ','},
    {L"\x00B7", '\xb7'},  // the middle dot is a byte of its own in 1252
    // U+066B, the Arabic decimal separator, is not in 1252: the locale service spells it '?'.
    {L"\x066B", '.'},
    // The fullwidth comma has a look-alike in 1252, which is not the symbol.
    {L"\xFF0C", '.'},
};

class UserSymbol : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::GetACP(), 1252u) << "run under ctest, which sets a locale of code page 1252";
    ASSERT_GT(::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8), 0);
  }
  void TearDown() override {
    ::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_);
    realtext::DefaultFormatSettings = {};
  }

  wchar_t saved_[8] = {};
};

TEST_F(UserSymbol, GivesItsCharacterOrThePointWhereTheCodePageHasNone) {
  for (const SymbolCase& c : kSymbols) {
    SCOPED_TRACE(testing::Message() << "symbol U+" << std::hex << static_cast<int>(c.symbol[0]));
    ASSERT_TRUE(::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, c.symbol));
    realtext::DefaultFormatSettings = {};
    realtext::CaptureDecimalSeparator();
    EXPECT_EQ(realtext::DefaultFormatSettings.DecimalSeparator, c.separator);
    EXPECT_EQ(realtext::FloatToStr(2.5f), std::string("2") + c.separator + "5");
  }
}

}  // namespace
