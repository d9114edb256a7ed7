// SPDX-License-Identifier: MIT
#include "single_byte_separator.h"

#include <string_view>

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace {

using realtext::detail::CodePageShape;
using realtext::detail::SeparatorFromSymbol;

// The code pages as GetCPInfo describes them.
constexpr CodePageShape kWestern{1, {}};                         // 1252
constexpr CodePageShape kArabic{1, {}};                          // 1256
constexpr CodePageShape kJapanese{2, {0x81, 0x9F, 0xE0, 0xFC}};  // 932
constexpr CodePageShape kChinese{2, {0x81, 0xFE}};               // 936
constexpr CodePageShape kUtf8{4, {}};                            // 65001

struct SymbolCase {
  const char* name;
  std::string_view symbol;
  CodePageShape code_page;
  char separator;
};

class Separator : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(Separator, IsTheSymbolsFirstCharacterWhenItIsOneByte) {
  const SymbolCase& c = GetParam();
  EXPECT_EQ(SeparatorFromSymbol(c.symbol, c.code_page), c.separator);
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, Separator,
    ::testing::Values(
        SymbolCase{"CommaInWestern", ",", kWestern, ','},
        SymbolCase{"PointInUtf8", ".", kUtf8, '.'},
        SymbolCase{"CommaInJapanese", ",", kJapanese, ','},
        SymbolCase{"NoSymbol", "", kWestern, '.'},
        // The Arabic decimal separator U+066B: a byte of its own in 1256 ...
        SymbolCase{"ArabicSeparatorIn1256", "\xd9", kArabic, '\xd9'},
        // ... and the lead byte of two in UTF-8, which names no lead bytes.
        SymbolCase{"ArabicSeparatorInUtf8", "\xd9\xab", kUtf8, '.'},
        SymbolCase{"MiddleDotInUtf8", "\xc2\xb7", kUtf8, '.'},
        SymbolCase{"WesternByteInWestern", "\xb7", kWestern, '\xb7'},
        // Fullwidth full stop U+FF0E in 932 is 0x81 0x44, and in 936 0xA3 0xAE.
        SymbolCase{"FullwidthStopInJapanese", "\x81\x44", kJapanese, '.'},
        SymbolCase{"FullwidthStopInChinese", "\xa3\xae", kChinese, '.'},
        // A halfwidth katakana is one byte in 932, above 0x80 and between its lead ranges.
        SymbolCase{"HalfwidthKatakanaInJapanese", "\xa5", kJapanese, '\xa5'},
        SymbolCase{"FirstOfTwoCharacters", ",.", kUtf8, ','}),
    support::CaseName<SymbolCase>);

}  // namespace
