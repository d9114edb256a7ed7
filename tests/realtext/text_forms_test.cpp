// SPDX-License-Identifier: MIT
#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "realtext/writers.h"

namespace {

using realtext::FloatToStr;
using realtext::FloatToStr_bits;
using realtext::Single;
using realtext::str_real;
using realtext::str_real_bits;
using realtext::TFormatSettings;

struct FormCase {
  std::uint32_t bits;
  const char* default_form;
  const char* general_form;  // with '.' as the separator
};

std::uint32_t Bits(Single value) { return std::bit_cast<std::uint32_t>(value); }

void PrintTo(const FormCase& c, std::ostream* os) { *os << "bits 0x" << std::hex << c.bits; }

class TextForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(TextForms, BothFormsMatch) {
  const FormCase& c = GetParam();
  const TFormatSettings point{'.'};
  EXPECT_EQ(str_real_bits(c.bits), c.default_form);
  EXPECT_EQ(FloatToStr_bits(c.bits, point), c.general_form);
}

// The writers give the same texts, and leave the caller's memory past their room untouched:
// the default form's 16 characters, and the room of the longest general form, whatever the
// length of this one.
TEST_P(TextForms, WritersMatchAndStayInTheirLength) {
  const FormCase& c = GetParam();
  const Single value = std::bit_cast<Single>(c.bits);
  constexpr char kUntouched = '#';
  std::string buffer(64, kUntouched);

  char* end = realtext::str_real_to(buffer.data(), value);
  EXPECT_EQ(std::string(buffer.data(), end), c.default_form);
  EXPECT_EQ(buffer.find_first_not_of(kUntouched, realtext::kDefaultFormLength), std::string::npos);

  buffer.assign(64, kUntouched);
  end = realtext::FloatToStr_to(buffer.data(), value, {'.'});
  const std::string general(buffer.data(), end);
  EXPECT_EQ(general, c.general_form);
  EXPECT_LE(general.size(), realtext::kMaxGeneralFormLength);
  EXPECT_EQ(buffer.find_first_not_of(kUntouched, realtext::kMaxGeneralFormLength),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TextForms,
    ::testing::Values(
        FormCase{Bits(200.0f), " 2.000000000E+02", "200"},
        FormCase{Bits(-200.0f), "-2.000000000E+02", "-200"},
        FormCase{Bits(10.0f), " 1.000000000E+01", "10"},
        FormCase{Bits(20.0f), " 2.000000000E+01", "20"},
        FormCase{Bits(2.5f), " 2.500000000E+00", "2.5"},
        FormCase{Bits(-1.5f), "-1.500000000E+00", "-1.5"},
        FormCase{Bits(0.1f), " 1.000000015E-01", "0.1000000015"},
        FormCase{Bits(123.456f), " 1.234560013E+02", "123.4560013"},
        FormCase{Bits(0.0001f), " 9.999999747E-05", "0.00009999999747"},
        FormCase{Bits(-0.0001f), "-9.999999747E-05", "-0.00009999999747"},  // the longest text
        FormCase{Bits(0.00001f), " 9.999999747E-06", "9.999999747E-6"},
        FormCase{Bits(1e9f), " 1.000000000E+09", "1000000000"},
        FormCase{Bits(1e10f), " 1.000000000E+10", "1E10"},
        FormCase{Bits(1e20f), " 1.000000020E+20", "1.00000002E20"},
        FormCase{Bits(FLT_MAX), " 3.402823466E+38", "3.402823466E38"},
        FormCase{Bits(-FLT_MAX), "-3.402823466E+38", "-3.402823466E38"},
        FormCase{0x0000'0000u, " 0.000000000E+00", "0"},
        FormCase{0x8000'0000u, "-0.000000000E+00", "-0"},
        // Smallest subnormal, largest subnormal, smallest normal.
        FormCase{0x0000'0001u, " 1.401298464E-45", "1.401298464E-45"},
        FormCase{0x007F'FFFFu, " 1.175494211E-38", "1.175494211E-38"},
        FormCase{0x0080'0000u, " 1.175494351E-38", "1.175494351E-38"},
        // 2^-15 = 3.0517578125E-05 lies exactly halfway between two ten-digit decimals; the tie
        // goes to the even digit.
        FormCase{Bits(0x1p-15f), " 3.051757812E-05", "0.00003051757812"},
        // 100000.03125 is a tie too; rounding to even here means rounding down to ...3112.
        FormCase{Bits(100000.03125f), " 1.000000312E+05", "100000.0312"},
        // Within 2^-18 of a half at the tenth digit, with a power of ten that is not exact as
        // a double: a rounding of the product alone goes the wrong way on them.
        FormCase{0x10725C8Cu, " 4.779738028E-29", "4.779738028E-29"},
        FormCase{0xE7445AF9u, "-9.272619799E+23", "-9.272619799E23"},
        FormCase{0x3A698086u, " 8.907396113E-04", "0.0008907396113"},
        // 1.99999999964E-23 carries through nine 9s into a new leading digit.
        FormCase{0x19C1'6D9Au, " 2.000000000E-23", "2E-23"},
        // Notation switches where the rounded exponent does: 9 and 10, -5 and -6.
        FormCase{Bits(9999999000.0f), " 9.999998976E+09", "9999998976"},
        FormCase{Bits(10000001000.0f), " 1.000000102E+10", "1.000000102E10"},
        FormCase{0x3727C5ADu, " 1.000000066E-05", "0.00001000000066"},  // next single above 1e-5
        FormCase{0x7F80'0000u, "            +Inf", "+Inf"},
        FormCase{0xFF80'0000u, "            -Inf", "-Inf"},
        FormCase{0x7FC0'0000u, "             Nan", "Nan"},
        FormCase{0xFFC0'0000u, "             Nan", "Nan"},  // NaN never shows a sign
        FormCase{0x7F80'0001u, "             Nan", "Nan"},  // signalling
        FormCase{0xFFBF'FFFFu, "             Nan", "Nan"}));

TEST(GeneralForm, UsesTheGivenSeparatorOnlyWhereTheFormHasOne) {
  const TFormatSettings comma{','};
  EXPECT_EQ(FloatToStr(2.5f, comma), "2,5");
  EXPECT_EQ(FloatToStr(0.1f, comma), "0,1000000015");
  EXPECT_EQ(FloatToStr(1e20f, comma), "1,00000002E20");
  EXPECT_EQ(FloatToStr(10.0f, comma), "10");
  EXPECT_EQ(FloatToStr(1e10f, comma), "1E10");
  // The default form keeps its point whatever the settings say.
  realtext::DefaultFormatSettings = comma;
  EXPECT_EQ(str_real(2.5f), " 2.500000000E+00");
  EXPECT_EQ(FloatToStr(2.5f), "2,5");
  realtext::DefaultFormatSettings = TFormatSettings{};
  EXPECT_EQ(FloatToStr(2.5f), "2.5");
}

}  // namespace
