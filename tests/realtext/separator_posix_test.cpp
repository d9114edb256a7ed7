// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "realtext/realtext.h"

namespace {

// Sets the locale variables for one case and puts them back afterwards. The test locales are
// made into the build tree and found through LOCPATH, which ctest sets.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* lc_all, const char* lc_numeric, const char* lang) {
    Set("LC_ALL", lc_all);
    Set("LC_NUMERIC", lc_numeric);
    Set("LANG", lang);
  }
  ~LocaleEnvironment() {
    for (auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct SeparatorCase {
  const char* what;
  const char* lc_all;
  const char* lc_numeric;
  const char* lang;
  char expected;
};

void PrintTo(const SeparatorCase& c, std::ostream* os) { *os << c.what; }

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, CapturedFromTheUsersLocale) {
  const SeparatorCase& c = GetParam();
  ASSERT_NE(std::getenv("LOCPATH"), nullptr)
      << "run under ctest, which points LOCPATH at the test locales";
  const LocaleEnvironment environment(c.lc_all, c.lc_numeric, c.lang);
  const std::string global_before = std::setlocale(LC_ALL, nullptr);
  // A thread with a locale of its own must have it back, not the one used for the look-up.
  const locale_t own = newlocale(LC_ALL_MASK, "C", locale_t{});
  ASSERT_NE(own, locale_t{});
  const locale_t thread_before = uselocale(own);
  realtext::CaptureDecimalSeparator();
  EXPECT_EQ(uselocale(thread_before), own) << "the thread's locale must come back";
  freelocale(own);
  EXPECT_EQ(realtext::DefaultFormatSettings.DecimalSeparator, c.expected);
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), global_before)
      << "the process's locale must not change";
  realtext::DefaultFormatSettings = realtext::TFormatSettings{};
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Separator,
    ::testing::Values(
        SeparatorCase{"nothing set", nullptr, nullptr, nullptr, '.'},
        SeparatorCase{"C", "C", nullptr, nullptr, '.'},
        SeparatorCase{"LANG comma", nullptr, nullptr, "de_DE.UTF-8", ','},
        SeparatorCase{"LC_NUMERIC over LANG", nullptr, "de_DE.UTF-8", "C", ','},
        SeparatorCase{"LC_ALL over LC_NUMERIC", "C", "de_DE.UTF-8", "de_DE.UTF-8", '.'},
        SeparatorCase{"empty LC_ALL is unset", "", "de_DE.UTF-8", nullptr, ','},
        SeparatorCase{"8-bit comma locale", "de_DE.ISO-8859-1", nullptr, nullptr, ','},
        // A character set whose converter a static C library cannot load.
        SeparatorCase{"8-bit set without a built-in converter", "de_DE.ISO-8859-15", nullptr,
                      nullptr, ','},
        // U+066B ARABIC DECIMAL SEPARATOR takes two bytes in UTF-8: half of it is no character.
        SeparatorCase{"multibyte symbol", "ps_AF.UTF-8", nullptr, nullptr, '.'},
        SeparatorCase{"locale not installed", "xx_XX.UTF-8", nullptr, nullptr, '.'},
        SeparatorCase{"path as a name", "../../etc/passwd", nullptr, nullptr, '.'}));

TEST(Separator, CommaReachesTheGeneralFormOnly) {
  ASSERT_NE(std::getenv("LOCPATH"), nullptr)
      << "run under ctest, which points LOCPATH at the test locales";
  const LocaleEnvironment environment("de_DE.UTF-8", nullptr, nullptr);
  realtext::CaptureDecimalSeparator();
  EXPECT_EQ(realtext::FloatToStr(2.5f), "2,5");
  EXPECT_EQ(realtext::str_real(2.5f), " 2.500000000E+00");
  realtext::DefaultFormatSettings = realtext::TFormatSettings{};
}

}  // namespace
