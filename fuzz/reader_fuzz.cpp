// SPDX-License-Identifier: MIT
// The reader fed any text, held to glibc's strtof, which reads in the C locale here (nothing
// calls setlocale).
//
// Input: one byte of options (bit 0: ',' as the settings' separator, else '.'), then the text.
//
// Checked, with the program's floating-point traps on while the reader runs: a text within
// the reader's grammar (written out again below, apart from the reader) is read whole, to the
// bits strtof gives (a NaN to a NaN of the same sign), or refused as out of range exactly where
// strtof gives a zero for nonzero digits or an infinity for digits; a text outside it is refused
// as no digits or a bad character, at an offset within the text. The prefix form reads the
// same value from a text within the grammar, and from any text only a start that is within it,
// to the value the whole-text form gives that start.
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fenv.h>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_input.h"
#include "realtext/reader.h"

namespace {

using realtext::ReadError;
using realtext::ReadResult;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsWordIgnoringCase(std::string_view text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != word[i]) return false;
  }
  return true;
}

// The 16-character default form: "[ -]d.dddddddddE[+-]dd", or "+Inf", "-Inf" after 12 blanks,
// or "Nan" after 13.
bool IsDefaultForm(std::string_view text) {
  if (text == "            +Inf" || text == "            -Inf" || text == "             Nan") {
    return true;
  }
  constexpr std::string_view kShape = "sd.dddddddddEtdd";
  if (text.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const char c = text[i];
    const bool fits = kShape[i] == 'd'   ? IsDigit(c)
                      : kShape[i] == 's' ? c == ' ' || c == '-'
                      : kShape[i] == 't' ? c == '+' || c == '-'
                                         : c == kShape[i];
    if (!fits) return false;
  }
  return true;
}

// Decimal text: [+-] (digits [sep digits] | digits sep | sep digits) [(e|E) [+-] digits], or a
// sign and inf, infinity or nan in any case.
bool IsDecimalText(std::string_view text, char separator) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::string_view rest = text.substr(i);
  if (IsWordIgnoringCase(rest, "inf") || IsWordIgnoringCase(rest, "infinity") ||
      IsWordIgnoringCase(rest, "nan")) {
    return true;
  }
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == separator) {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_begin = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == exponent_begin) return false;
  }
  return i == text.size();
}

bool InGrammar(std::string_view text, char separator) {
  return IsDefaultForm(text) || IsDecimalText(text, separator);
}

std::uint32_t Bits(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Read {
  ReadResult result;
  std::uint32_t bits;
};

// Traps on for the reader, off again after it. strtof runs without them, as it may raise an
// overflow on its way to a correct infinity; that flag is cleared first, since a POWER
// processor traps at once when a trap is enabled for a flag already raised.
template <typename Reader>
Read UnderTraps(Reader reader) {
  float value = 0;
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  const ReadResult result = reader(value);
  fedisableexcept(FE_ALL_EXCEPT);
  return {result, Bits(value)};
}

Read WholeUnderTraps(std::string_view text, const realtext::TFormatSettings& settings) {
  return UnderTraps([&](float& value) { return realtext::TryStrToFloat(text, value, settings); });
}

Read PrefixUnderTraps(std::string_view text, const realtext::TFormatSettings& settings) {
  return UnderTraps(
      [&](float& value) { return realtext::StrToFloat_prefix(text, value, settings); });
}

// What strtof makes of a text within the grammar: its separator made '.', the only one strtof
// reads in the C locale, except in the default form, which has '.' already.
void CheckAgainstStrtof(std::string_view text, char separator, const Read& ours) {
  std::string c_text(text);
  if (!IsDefaultForm(text)) {
    for (char& c : c_text) {
      if (c == separator) c = '.';
    }
  }
  char* end = nullptr;
  errno = 0;
  const float theirs = std::strtof(c_text.c_str(), &end);
  fuzz::Require(end == c_text.c_str() + c_text.size(),
                "strtof stopped short of a text in the grammar");
  const std::string_view significand = text.substr(0, text.find_first_of("eE"));
  const bool word = significand.find_first_of("iInN") != std::string_view::npos;
  const bool nonzero = significand.find_first_of("123456789") != std::string_view::npos;
  if ((std::isinf(theirs) && !word) || (theirs == 0 && nonzero)) {
    fuzz::Require(ours.result.error == ReadError::OutOfRange,
                  "a value strtof takes to zero or infinity is not refused as out of range");
    fuzz::Require(ours.result.position == text.size(), "out of range, not at the end");
    return;
  }
  fuzz::Require(ours.result.error == ReadError::None, "a text in the grammar is refused");
  fuzz::Require(ours.result.position == text.size(), "a text in the grammar is not read whole");
  if (std::isnan(theirs)) {
    const bool ours_nan = (ours.bits & 0x7FFF'FFFFu) > 0x7F80'0000u;
    fuzz::Require(ours_nan, "strtof reads a NaN, the reader does not");
    fuzz::Require((ours.bits >> 31) == (Bits(theirs) >> 31), "a NaN with another sign");
    return;
  }
  fuzz::Require(ours.bits == Bits(theirs), "the reader and strtof read different bits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  const char separator = (input.Byte() & 1) != 0 ? ',' : '.';
  const realtext::TFormatSettings settings{separator};
  // The text in memory of its own, exactly as long, so that AddressSanitizer sees a read past it.
  const std::string_view rest = input.Bytes(size);
  const std::unique_ptr<char[]> copy(new char[rest.size() + 1]);
  std::memcpy(copy.get(), rest.data(), rest.size());
  const std::string_view text(copy.get(), rest.size());

  const Read whole = WholeUnderTraps(text, settings);
  const Read prefix = PrefixUnderTraps(text, settings);
  fuzz::Require(prefix.result.position <= text.size(), "the prefix form reads past the text");
  fuzz::Require(whole.result.position <= text.size(), "a position past the text");
  if (InGrammar(text, separator)) {
    CheckAgainstStrtof(text, separator, whole);
    fuzz::Require(prefix.result.error == whole.result.error, "the two forms disagree");
    fuzz::Require(prefix.result.error != ReadError::None || prefix.bits == whole.bits,
                  "the two forms read different values");
    return 0;
  }
  fuzz::Require(
      whole.result.error == ReadError::NoDigits || whole.result.error == ReadError::BadCharacter,
      "a text outside the grammar is not refused as one");
  fuzz::Require(whole.result.error != ReadError::NoDigits || whole.result.position == text.size(),
                "no digits, though the text goes on");
  fuzz::Require(
      whole.result.error != ReadError::BadCharacter || whole.result.position < text.size(),
      "a bad character past the end");
  if (prefix.result.error == ReadError::None || prefix.result.error == ReadError::OutOfRange) {
    const std::string_view start = text.substr(0, prefix.result.position);
    fuzz::Require(InGrammar(start, separator), "the prefix form read a start outside the grammar");
    const Read again = WholeUnderTraps(start, settings);
    fuzz::Require(again.result.error == prefix.result.error &&
                      (again.result.error != ReadError::None || again.bits == prefix.bits),
                  "the prefix form and the whole-text form differ on the same start");
  }
  return 0;
}
