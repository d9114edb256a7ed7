// SPDX-License-Identifier: MIT
#include "reference/reference.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace reference {

void Text::Append(std::string_view text) { Insert(size_, text); }

std::size_t Text::Find(char c, std::size_t from) const { return view().find(c, from); }

void Text::Erase(std::size_t at, std::size_t count) {
  std::memmove(chars_ + at, chars_ + at + count, size_ - at - count);
  size_ -= count;
}

void Text::Insert(std::size_t at, std::string_view text) {
  if (size_ + text.size() > kCapacity) throw std::logic_error("reference text too long");
  std::memmove(chars_ + at + text.size(), chars_ + at, size_ - at);
  std::memcpy(chars_ + at, text.data(), text.size());
  size_ += text.size();
}

namespace {

constexpr std::size_t kDefaultWidth = 16;

Text RightAligned(std::string_view word) {
  Text text;
  for (std::size_t i = word.size(); i < kDefaultWidth; ++i) text.PushBack(' ');
  text.Append(word);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "d.dddddddddXsdd" with X the exponent letter: what "%.9E" and to_chars print for every
// finite, non-negative double whose decimal exponent has two digits, as all binary32 values
// have (-45..38).
bool IsScientific(const char* text, std::size_t length, char exponent_letter) {
  if (length != 15) return false;
  if (!IsDigit(text[0]) || text[1] != '.') return false;
  for (int i = 2; i <= 10; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return text[11] == exponent_letter && (text[12] == '+' || text[12] == '-') && IsDigit(text[13]) &&
         IsDigit(text[14]);
}

// The non-finite texts, or for a finite pattern the magnitude widened exactly to double:
// only the magnitude is converted, the sign is the bit's, so negative zero needs nothing of the
// conversion. The widening is exact and, for a finite value, raises no trapping exception.
struct Split {
  bool finite;
  bool negative;
  double magnitude;
  Text non_finite;
};

Split SplitPattern(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7F'FFFFu;
  if (biased_exponent == 0xFFu) {
    return {false, negative, 0, RightAligned(fraction != 0 ? "Nan" : negative ? "-Inf" : "+Inf")};
  }
  const float magnitude = std::bit_cast<float>(bits & 0x7FFF'FFFFu);
  return {true, negative, static_cast<double>(magnitude), {}};
}

Text WithSign(bool negative, const char* digits) {
  Text text;
  text.PushBack(negative ? '-' : ' ');
  text.Append(std::string_view(digits, 15));
  return text;
}

// printf takes its decimal point from LC_NUMERIC. One "C" locale object, made once and never
// freed, is switched to around each call on the calling thread only, so the text is the same
// whatever locale the caller or another thread has set.
locale_t CLocale() {
  static const locale_t c_locale = [] {
    const locale_t made = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr)) throw std::runtime_error("newlocale(\"C\") failed");
    return made;
  }();
  return c_locale;
}

// Step 5's and step 6's trailing zeros: drops the zeros that end the fraction after the
// separator at `separator_at`, then the separator itself if no fraction digit is left.
void DropTrailingFractionZeros(Text& text, std::size_t separator_at) {
  while (text.size() > separator_at + 1 && text.Back() == '0') text.PopBack();
  if (text.size() == separator_at + 1) text.PopBack();
}

}  // namespace

Text DefaultText(std::uint32_t bits) {
  const Split split = SplitPattern(bits);
  if (!split.finite) return split.non_finite;
  char digits[32];
  const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, split.magnitude,
                                                    std::chars_format::scientific, 9);
  const auto length = static_cast<std::size_t>(result.ptr - digits);
  if (result.ec != std::errc{} || !IsScientific(digits, length, 'e')) {
    throw std::logic_error("unexpected to_chars text \"" + std::string(digits, length) + "\"");
  }
  digits[11] = 'E';
  return WithSign(split.negative, digits);
}

Text PrintfDefaultText(std::uint32_t bits) {
  const Split split = SplitPattern(bits);
  if (!split.finite) return split.non_finite;
  char digits[32];
  const locale_t previous = uselocale(CLocale());
  const int length = std::snprintf(digits, sizeof digits, "%.9E", split.magnitude);
  uselocale(previous);
  if (length < 0 || !IsScientific(digits, static_cast<std::size_t>(length), 'E')) {
    throw std::logic_error("unexpected printf text \"" + std::string(digits) + "\"");
  }
  return WithSign(split.negative, digits);
}

// Each numbered block is the edit step of the same number, done on the text as it stands.
// The separator is assumed to be none of ' ', '-', '+', 'E' and the digits, so the text's
// other characters can still be found by looking for them.
Text GeneralText(std::string_view default_form, char separator) {
  Text text;

  // 1. Leading spaces go.
  const std::size_t first = default_form.find_first_not_of(' ');
  text.Append(default_form.substr(first == std::string_view::npos ? default_form.size() : first));

  // 2. No point: "+Inf", "-Inf" or "Nan", kept as it is.
  const std::size_t point = text.Find('.');
  if (point == Text::npos) return text;

  // 3. The point becomes the separator.
  text[point] = separator;

  // 4. E is read from what follows "E": a sign and two digits.
  const std::size_t e_at = text.Find('E');
  int magnitude = 0;
  for (std::size_t i = e_at + 2; i < text.size(); ++i) magnitude = magnitude * 10 + (text[i] - '0');
  const int exponent = text[e_at + 1] == '-' ? -magnitude : magnitude;

  // 5. Positional notation for -5 <= E <= 9.
  if (exponent >= -5 && exponent <= 9) {
    text.Truncate(e_at);   // "[-]d0,d1d2...d9"
    text.Erase(point, 1);  // "[-]d0d1...d9": d_i now sits at point - 1 + i
    std::size_t separator_at = 0;
    if (exponent >= 0) {
      // After d_E; for E = 9 that is the end, and the separator goes again just below.
      separator_at = point + static_cast<std::size_t>(exponent);
      text.Insert(separator_at, std::string_view(&separator, 1));
    } else {
      const std::size_t d0_at = point - 1;
      Text lead;
      lead.PushBack('0');
      lead.PushBack(separator);
      for (int z = 0; z < -exponent - 1; ++z) lead.PushBack('0');
      text.Insert(d0_at, lead.view());
      separator_at = d0_at + 1;
    }
    DropTrailingFractionZeros(text, separator_at);
    return text;
  }

  // 6. Exponent notation, tightened. The exponent first, so the positions before it stay put.
  if (text[e_at + 1] == '+') text.Erase(e_at + 1, 1);
  const std::size_t exponent_digits_at = text[e_at + 1] == '-' ? e_at + 2 : e_at + 1;
  while (text[exponent_digits_at] == '0') text.Erase(exponent_digits_at, 1);  // E != 0 here
  Text exponent_part;
  exponent_part.Append(text.view().substr(e_at));
  text.Truncate(e_at);
  DropTrailingFractionZeros(text, point);
  text.Append(exponent_part.view());
  return text;
}

std::string ReferenceDefault(std::uint32_t bits) { return std::string(DefaultText(bits).view()); }

std::string GeneralFromDefault(std::string_view default_form, char separator) {
  return std::string(GeneralText(default_form, separator).view());
}

std::string ReferenceGeneral(std::uint32_t bits, char separator) {
  return GeneralFromDefault(ReferenceDefault(bits), separator);
}

}  // namespace reference
