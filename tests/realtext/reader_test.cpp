// SPDX-License-Identifier: MIT
// The reader on the texts the writers write, on the decimal inputs where rounding is hardest,
// and on what it must refuse, all with the program's floating-point traps on: an operation of
// the reader that overflowed or was invalid would end the test with exit status 217. Every
// expected pattern was worked out with exact rational arithmetic, not with the reader.

#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "realtext/reader.h"
#include "runtime/runtime.h"

namespace {

using realtext::ReadError;
using realtext::ReadResult;
using realtext::Single;
using realtext::StrToFloat_prefix;
using realtext::TFormatSettings;
using realtext::TryStrToFloat;

constexpr std::uint32_t kUntouched = 0x1234'5678u;  // what `value` holds before a read
constexpr std::uint32_t kQuietNan = 0x7FC0'0000u;

std::uint32_t Bits(Single value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

Single FromBits(std::uint32_t bits) {
  Single value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Each test runs with the program's traps on; what GoogleTest does between the tests runs with
// the environment it had before.
class Reader : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fegetenv(&saved_);
    runtime::SetUpFloatingPoint();
  }
  void TearDown() override {
    runtime::CheckFloatingPoint();
    std::fesetenv(&saved_);
  }

 private:
  std::fenv_t saved_{};
};

struct Read {
  ReadResult result;
  std::uint32_t bits;
};

Read Whole(std::string_view text, char separator) {
  Single value = FromBits(kUntouched);
  const ReadResult result = TryStrToFloat(text, value, TFormatSettings{separator});
  return {result, Bits(value)};
}

Read Prefix(std::string_view text, char separator) {
  Single value = FromBits(kUntouched);
  const ReadResult result = StrToFloat_prefix(text, value, TFormatSettings{separator});
  return {result, Bits(value)};
}

struct Accepted {
  const char* text;
  char separator;
  std::uint32_t bits;
};

// Both forms of the writers, as they write them.
constexpr Accepted kWrittenForms[] = {
    {" 2.000000000E+02", '.', 0x4348'0000u},
    {" 2.000000000E+02", ',', 0x4348'0000u},  // the default form has '.' whatever the settings
    {"-1.500000000E+00", '.', 0xBFC0'0000u},
    {"-1.500000000E+00", ',', 0xBFC0'0000u},
    {" 1.000000015E-01", '.', 0x3DCC'CCCDu},
    {" 0.000000000E+00", '.', 0x0000'0000u},
    {"-0.000000000E+00", ',', 0x8000'0000u},
    {" 3.402823466E+38", '.', 0x7F7F'FFFFu},
    {" 1.401298464E-45", '.', 0x0000'0001u},
    {"            +Inf", '.', 0x7F80'0000u},
    {"            -Inf", ',', 0xFF80'0000u},
    {"             Nan", '.', kQuietNan},
    {"200", '.', 0x4348'0000u},
    {"2.5", '.', 0x4020'0000u},
    {"2,5", ',', 0x4020'0000u},
    {"-1,5", ',', 0xBFC0'0000u},
    {"0.1000000015", '.', 0x3DCC'CCCDu},
    {"123.4560013", '.', 0x42F6'E979u},
    {"0.00009999999747", '.', 0x38D1'B717u},
    {"9.999999747E-6", '.', 0x3727'C5ACu},
    {"9,999999747E-6", ',', 0x3727'C5ACu},
    {"1E10", '.', 0x5015'02F9u},
    {"1.00000002E20", '.', 0x60AD'78ECu},
    {"3.402823466E38", '.', 0x7F7F'FFFFu},
    {"-0", '.', 0x8000'0000u},
    {"+Inf", '.', 0x7F80'0000u},
    {"-Inf", '.', 0xFF80'0000u},
    {"Nan", '.', kQuietNan},
};

TEST_F(Reader, ReadsTheFormsAsWritten) {
  for (const Accepted& c : kWrittenForms) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.separator << "'");
    const Read read = Whole(c.text, c.separator);
    EXPECT_EQ(read.result.error, ReadError::None);
    EXPECT_EQ(read.result.position, std::strlen(c.text));
    EXPECT_EQ(read.bits, c.bits) << std::hex << read.bits;
  }
}

// Other programs' spellings, and decimal text in its other shapes.
constexpr Accepted kOtherSpellings[] = {
    {"inf", '.', 0x7F80'0000u},
    {"-INFINITY", '.', 0xFF80'0000u},
    {"+iNfInItY", '.', 0x7F80'0000u},
    {"nan", '.', kQuietNan},
    {"-NaN", '.', kQuietNan | 0x8000'0000u},
    {".5", '.', 0x3F00'0000u},
    {"-,5", ',', 0xBF00'0000u},
    {"7.", '.', 0x40E0'0000u},
    {"+7e0", '.', 0x40E0'0000u},
    {"1e+1", '.', 0x4120'0000u},
    {"0000000000000000000000000000000000000000042", '.', 0x4228'0000u},
    {"0e999999999999999999999999", '.', 0x0000'0000u},  // zero whatever the exponent
    {"-0.0e-999999999999999999999", '.', 0x8000'0000u},
};

TEST_F(Reader, ReadsOtherSpellingsOfNumbers) {
  for (const Accepted& c : kOtherSpellings) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.separator << "'");
    const Read read = Whole(c.text, c.separator);
    EXPECT_EQ(read.result.error, ReadError::None);
    EXPECT_EQ(read.bits, c.bits) << std::hex << read.bits;
  }
}

struct Rounding {
  const char* text;
  std::uint32_t bits;  // 0 with kOutOfRange
  bool out_of_range;
};

constexpr bool kOutOfRange = true;

// Where rounding to nearest is hardest: exactly halfway between two singles, and a little to
// either side of that; the largest finite single and where overflow begins; the smallest
// subnormal and where underflow to zero begins; more than 19 digits, which the fast step
// cannot hold.
constexpr Rounding kHardCases[] = {
    // 1 + 2^-24, halfway between 1 and the next single: a tie, to the even 1.
    {"1.000000059604644775390625", 0x3F80'0000u, false},
    {"1.0000000596046447753906251", 0x3F80'0001u, false},
    {"1.0000000596046447753906249999999999", 0x3F80'0000u, false},
    // 1 + 3 * 2^-24: a tie, to the even 1 + 2^-22.
    {"1.000000178813934326171875", 0x3F80'0002u, false},
    // 2^24 + 1 and 2^24 + 3, ties at an exact power of ten (10^0): to even, down and up.
    {"16777217", 0x4B80'0000u, false},
    {"16777219", 0x4B80'0002u, false},
    {"16777217.00000000000000000001", 0x4B80'0001u, false},
    {"16777216.99999999999999999999", 0x4B80'0000u, false},
    // 2^63 + 2^39 is halfway between 2^63 and the next single, a tie to the even 2^63; one more
    // is above it by less than the product's high word shows, which only its low word tells.
    {"9223372586610589696", 0x5F00'0000u, false},
    {"9223372586610589697", 0x5F00'0001u, false},
    // The largest finite single, and the halfway point above it, 2^128 - 2^103, which ties to
    // the even 2^128: out of range.
    {"340282346638528859811704183484516925440", 0x7F7F'FFFFu, false},
    {"3.4028235e38", 0x7F7F'FFFFu, false},
    {"340282356779733661637539395458142568447.99999999999999", 0x7F7F'FFFFu, false},
    {"340282356779733661637539395458142568448", 0, kOutOfRange},
    {"3.4028236e38", 0, kOutOfRange},
    {"1e39", 0, kOutOfRange},
    {"-1e39", 0, kOutOfRange},
    // The smallest subnormal, 2^-149, and the halfway point below it, 2^-150, which ties to the
    // even zero: out of range, a nonzero value is never made zero.
    {"1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818"
     "836212158203125E-45",
     0x0000'0001u, false},
    {"1e-45", 0x0000'0001u, false},
    {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
     "181060791015625E-46",
     0, kOutOfRange},
    {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
     "1810607910156251E-46",
     0x0000'0001u, false},
    {"7e-46", 0, kOutOfRange},
    {"1e-50", 0, kOutOfRange},
    {"-1e-99999999999999999999", 0, kOutOfRange},
    {"1e99999999999999999999", 0, kOutOfRange},
    // 3 * 2^-150, halfway between the two smallest subnormals: to the even 2^-148.
    {"2.10194769648722560638559437493487419692039291281477365763560242583468662402879090222995728"
     "2543182373046875E-45",
     0x0000'0002u, false},
    // Halfway between the largest subnormal and the smallest normal: to the even normal; just
    // below it, the subnormal.
    {"1.17549428075736429172788299103576651332285899275899042768296311842500306496517303855853242"
     "56680905818939208984375E-38",
     0x0080'0000u, false},
    {"1.17549428075736429172788299103576651332285899275899042768296311842500306496517303855853242"
     "56680905818939208984374E-38",
     0x007F'FFFFu, false},
    // 19 digits, all in the product, within 5e-19 of a halfway point: below and above the one
    // between 0.1 as a single and the next, which the product tells apart; and above and below
    // two within 1e-19, too close for it to tell, which go to the exact step.
    {"0.1000000052154064178", 0x3DCC'CCCDu, false},
    {"0.1000000052154064179", 0x3DCC'CCCEu, false},
    {"1.571685016155242920", 0x3FC9'2CFAu, false},
    {"1.943228781223297119", 0x3FF8'BBB8u, false},
    {"0.1", 0x3DCC'CCCDu, false},
    {"0.3", 0x3E99'999Au, false},
    {"3.14159265358979323846264338327950288419716939937510", 0x4049'0FDBu, false},
    {"123456789012345678901234567890", 0x6FC7'7488u, false},
    // Leading zeros and the exponent making up for each other.
    {"0.000000000000000000000000000000000000000000000000000000000000001e63", 0x3F80'0000u, false},
    {"100000000000000000000000000000000000000000000000000000000000000e-63", 0x3DCC'CCCDu, false},
};

void ExpectRounds(const std::string& text, std::uint32_t bits, bool out_of_range) {
  const Read read = Whole(text, '.');
  if (out_of_range) {
    EXPECT_EQ(read.result.error, ReadError::OutOfRange);
    EXPECT_EQ(read.result.position, text.size());
    EXPECT_EQ(read.bits, kUntouched) << "a value out of range is not stored";
  } else {
    EXPECT_EQ(read.result.error, ReadError::None);
    EXPECT_EQ(read.bits, bits) << std::hex << read.bits;
  }
}

TEST_F(Reader, RoundsHardCasesToNearestWithTiesToEven) {
  for (const Rounding& c : kHardCases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    ExpectRounds(c.text, c.bits, c.out_of_range);
  }
}

// 800 significant digits: a halfway point's digits, zeros up to the 799th, and a last digit
// that decides the rounding; or a point just below halfway, written out in nines. The deciding
// digit also stands amid the zeros, where the reader takes them eight at a time, with the
// separator among them.
struct LongInput {
  const char* head;
  std::size_t filler;  // that many of `fill` after the head
  char fill;
  char last;
  std::size_t zeros;  // after `last`
  const char* exponent;
  std::uint32_t bits;
  bool out_of_range;
};

constexpr LongInput kLongInputs[] = {
    {"1.000000059604644775390625", 774, '0', '1', 0, "", 0x3F80'0001u, false},
    {"1.000000059604644775390625", 774, '0', '0', 0, "", 0x3F80'0000u, false},
    {"1.000000059604644775390624", 774, '9', '9', 0, "", 0x3F80'0000u, false},
    {"1.000000059604644775390625", 400, '0', '1', 374, "", 0x3F80'0001u, false},
    // 2^24 + 1, a tie, to the even 2^24; and a little above it, up to 2^24 + 2.
    {"16777217.", 400, '0', '0', 391, "", 0x4B80'0000u, false},
    {"16777217.", 400, '0', '1', 391, "", 0x4B80'0001u, false},
    {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
     "181060791015625",
     694, '0', '1', 0, "E-46", 0x0000'0001u, false},
    {"7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094"
     "181060791015625",
     694, '0', '0', 0, "E-46", 0, kOutOfRange},
    {"3.40282356779733661637539395458142568448", 760, '0', '1', 0, "E38", 0, kOutOfRange},
    {"3.40282356779733661637539395458142568447", 760, '9', '9', 0, "E38", 0x7F7F'FFFFu, false},
};

TEST_F(Reader, DecidesEightHundredDigitsInOne) {
  for (const LongInput& c : kLongInputs) {
    const std::string text =
        c.head + std::string(c.filler, c.fill) + c.last + std::string(c.zeros, '0') + c.exponent;
    SCOPED_TRACE(testing::Message()
                 << '"' << c.head << "\" then " << c.filler << " '" << c.fill << "', '" << c.last
                 << "', " << c.zeros << " '0', \"" << c.exponent << '"');
    ASSERT_EQ(text.substr(0, text.find('E')).size(), 801u) << "800 digits and the separator";
    ExpectRounds(text, c.bits, c.out_of_range);
  }
}

struct Refused {
  const char* text;
  char separator;
  ReadError error;
  std::size_t position;
};

// What the whole-text form refuses, and where it says the fault is.
constexpr Refused kRefusals[] = {
    {"", '.', ReadError::NoDigits, 0},
    {"-", '.', ReadError::NoDigits, 1},
    {"+", '.', ReadError::NoDigits, 1},
    {".", '.', ReadError::NoDigits, 1},
    {"-.e5", '.', ReadError::BadCharacter, 2},
    {"x", '.', ReadError::BadCharacter, 0},
    {"--1", '.', ReadError::BadCharacter, 1},
    {"1.2.3", '.', ReadError::BadCharacter, 3},  // a second separator
    {"1,5", '.', ReadError::BadCharacter, 1},    // not the settings' separator
    {"1.5", ',', ReadError::BadCharacter, 1},
    {"1e", '.', ReadError::NoDigits, 2},  // an empty exponent
    {"1E+", '.', ReadError::NoDigits, 3},
    {"1e+x", '.', ReadError::BadCharacter, 3},
    {"1.5 ", '.', ReadError::BadCharacter, 3},
    {"\t1", '.', ReadError::BadCharacter, 0},
    {"0x1p3", '.', ReadError::BadCharacter, 1},
    {"infinit", '.', ReadError::BadCharacter, 3},
    {"nan(1)", '.', ReadError::BadCharacter, 3},
    {"in", '.', ReadError::BadCharacter, 0},
    {"1e39x", '.', ReadError::BadCharacter, 4},  // what is left over comes first
    {" 2.5", '.', ReadError::NoDigits, 4},       // blanks belong to the default form only
    {" 2,500000000E+00", ',', ReadError::BadCharacter, 2},
    {" 2.000000000E+02 ", '.', ReadError::BadCharacter, 16},
    {" 2.000000000E+023", '.', ReadError::BadCharacter, 16},
    {"  +Inf", '.', ReadError::BadCharacter, 2},
    {"             nan", '.', ReadError::BadCharacter, 13},
    {"            +Inf!", '.', ReadError::BadCharacter, 16},
    {"            ", '.', ReadError::NoDigits, 12},
};

TEST_F(Reader, RefusesWithTheCauseAndWhere) {
  for (const Refused& c : kRefusals) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.separator << "'");
    const Read read = Whole(c.text, c.separator);
    EXPECT_EQ(read.result.error, c.error);
    EXPECT_EQ(read.result.position, c.position);
    EXPECT_EQ(read.bits, kUntouched) << "a refused text stores nothing";
  }
}

// The default form is recognised by tests on its 16 characters at once; each character changed
// to one that is near what belongs there (its neighbours, the other marks, and characters
// whose low bits are those of a sign's) must be refused where the form has no place for it.
// With ',' the text is no decimal text either, so only the form can take it; an exponent made
// 92 or -97 is still the form, out of range.
TEST_F(Reader, RecognisesTheDefaultFormCharacterByCharacter) {
  constexpr std::string_view kForms[] = {" 1.234567890E+12", "-9.876543210E-07"};
  constexpr std::string_view kNearMisses = " +-./09:EeKM@\xb0\x0d";
  const auto fits = [](std::size_t at, char c) {
    const bool digit = c >= '0' && c <= '9';
    switch (at) {
      case 0:
        return c == ' ' || c == '-';
      case 2:
        return c == '.';
      case 12:
        return c == 'E';
      case 13:
        return c == '+' || c == '-';
      default:
        return digit;
    }
  };
  for (const std::string_view form : kForms) {
    for (std::size_t at = 0; at < form.size(); ++at) {
      for (const char c : kNearMisses) {
        std::string text(form);
        text[at] = c;
        SCOPED_TRACE(testing::Message() << '"' << text << "\", character " << at);
        // A digit for the '.' of a negative one makes decimal text without a separator.
        const bool number = fits(at, c) || (at == 2 && c >= '0' && c <= '9' && text[0] == '-');
        const ReadError error = Whole(text, ',').result.error;
        EXPECT_EQ(error == ReadError::None || error == ReadError::OutOfRange, number);
      }
    }
  }
}

struct PrefixCase {
  const char* text;
  char separator;
  std::uint32_t bits;
  std::size_t length;
};

// The from_chars-like form reads the longest start that is a number.
constexpr PrefixCase kPrefixes[] = {
    {"1.5x", '.', 0x3FC0'0000u, 3},
    {"1E+", '.', 0x3F80'0000u, 1},
    {"1e5e5", '.', 0x47C3'5000u, 3},
    {"1.2.3", '.', 0x3F99'999Au, 3},
    {"2,5", '.', 0x4000'0000u, 1},
    {"infinity!", '.', 0x7F80'0000u, 8},
    {"infin", '.', 0x7F80'0000u, 3},
    {" 2.000000000E+023", '.', 0x4348'0000u, 16},
    {"-1.500000000E+003", '.', 0xC4BB'8000u, 17},  // decimal text with '.', longer
    {"-1.500000000E+003", ',', 0xBFC0'0000u, 16},  // with ',', only the default form
    {"            -Inf -1", '.', 0xFF80'0000u, 16},
};

TEST_F(Reader, PrefixFormReadsTheLongestNumber) {
  for (const PrefixCase& c : kPrefixes) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << "\" with '" << c.separator << "'");
    const Read read = Prefix(c.text, c.separator);
    EXPECT_EQ(read.result.error, ReadError::None);
    EXPECT_EQ(read.result.position, c.length);
    EXPECT_EQ(read.bits, c.bits) << std::hex << read.bits;
  }
}

// Views cut from longer texts: what follows the view is never read. (AddressSanitizer would
// also catch a read past a buffer; this catches one that stays inside it.)
TEST_F(Reader, ReadsNothingPastTheView) {
  const std::string_view text = " 2.000000000E+02";
  EXPECT_EQ(Whole(text.substr(0, 15), '.').result.error, ReadError::NoDigits);
  EXPECT_EQ(Whole(text.substr(0, 15), '.').result.position, 15u);
  const std::string_view numbers = "1.5e5";
  const Read cut = Whole(numbers.substr(0, 3), '.');
  EXPECT_EQ(cut.result.error, ReadError::None);
  EXPECT_EQ(cut.bits, 0x3FC0'0000u);
  const Read cut_exponent = Whole(numbers.substr(0, 4), '.');
  EXPECT_EQ(cut_exponent.result.error, ReadError::NoDigits);
  EXPECT_EQ(cut_exponent.result.position, 4u);
  const std::string_view word = "infinity";
  const Read cut_word = Prefix(word.substr(0, 5), '.');
  EXPECT_EQ(cut_word.result.position, 3u);
  EXPECT_EQ(cut_word.bits, 0x7F80'0000u);
}

// The overloads without settings take DefaultFormatSettings, as the writers do.
TEST_F(Reader, TakesTheDefaultSettingsSeparator) {
  const TFormatSettings saved = realtext::DefaultFormatSettings;
  realtext::DefaultFormatSettings.DecimalSeparator = ',';
  Single value = 0;
  const ReadResult comma = realtext::TryStrToFloat("2,5", value);
  const std::uint32_t comma_bits = Bits(value);
  const ReadResult point = realtext::TryStrToFloat("2.5", value);
  const ReadResult prefix = realtext::StrToFloat_prefix("2.5", value);
  realtext::DefaultFormatSettings = saved;
  EXPECT_EQ(comma.error, ReadError::None);
  EXPECT_EQ(comma_bits, 0x4020'0000u);
  EXPECT_EQ(point.error, ReadError::BadCharacter);
  EXPECT_EQ(prefix.position, 1u);
}

TEST(ReadErrorName, NamesEachCause) {
  EXPECT_EQ(realtext::ReadErrorName(ReadError::None), "");
  EXPECT_EQ(realtext::ReadErrorName(ReadError::NoDigits), "no digits");
  EXPECT_EQ(realtext::ReadErrorName(ReadError::BadCharacter), "bad character");
  EXPECT_EQ(realtext::ReadErrorName(ReadError::OutOfRange), "out of range");
}

}  // namespace
