// SPDX-License-Identifier: MIT
#include "reference/reference.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <string_view>

namespace reference {
namespace {

constexpr std::size_t kDefaultWidth = 16;

std::string RightAligned(std::string_view word) {
  return std::string(kDefaultWidth - word.size(), ' ') + std::string(word);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

// "d.dddddddddE+dd" or "d.dddddddddE-dd": what "%.9E" prints for every finite, non-negative
// double whose decimal exponent has two digits, as all binary32 values have (-45..38).
bool IsPrintfScientific(const char* text, int length) {
  if (length != 15) return false;
  if (!IsDigit(text[0]) || text[1] != '.') return false;
  for (int i = 2; i <= 10; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return text[11] == 'E' && (text[12] == '+' || text[12] == '-') && IsDigit(text[13]) &&
         IsDigit(text[14]);
}

// Step 5's and step 6's trailing zeros: drops the zeros that end the fraction after the
// separator at `separator_at`, then the separator itself if no fraction digit is left.
void DropTrailingFractionZeros(std::string& text, std::size_t separator_at) {
  while (text.size() > separator_at + 1 && text.back() == '0') text.pop_back();
  if (text.size() == separator_at + 1) text.pop_back();
}

}  // namespace

std::string ReferenceDefault(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7F'FFFFu;
  if (biased_exponent == 0xFFu) {
    if (fraction != 0) return RightAligned("Nan");
    return RightAligned(negative ? "-Inf" : "+Inf");
  }
  // Only the magnitude goes to printf; the sign is the bit's, so negative zero needs nothing
  // of printf. The widening is exact and, for a finite value, raises no trapping exception.
  const float magnitude = std::bit_cast<float>(bits & 0x7FFF'FFFFu);
  const double widened = static_cast<double>(magnitude);
  char text[32];
  const locale_t previous = uselocale(CLocale());
  const int length = std::snprintf(text, sizeof text, "%.9E", widened);
  uselocale(previous);
  if (!IsPrintfScientific(text, length)) {
    throw std::logic_error("unexpected printf text \"" + std::string(text) + "\"");
  }
  std::string out;
  out.reserve(kDefaultWidth);
  out.push_back(negative ? '-' : ' ');
  out.append(text, 15);
  return out;
}

// Each numbered block is the edit step of the same number, done on the text as it stands.
// The separator is assumed to be none of ' ', '-', '+', 'E' and the digits, so the text's
// other characters can still be found by looking for them.
std::string GeneralFromDefault(std::string_view default_form, char separator) {
  std::string text(default_form);

  // 1. Leading spaces go.
  text.erase(0, text.find_first_not_of(' '));

  // 2. No point: "+Inf", "-Inf" or "Nan", kept as it is.
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return text;

  // 3. The point becomes the separator.
  text[point] = separator;

  // 4. E is read from what follows "E": a sign and two digits.
  const std::size_t e_at = text.find('E');
  int magnitude = 0;
  for (std::size_t i = e_at + 2; i < text.size(); ++i) magnitude = magnitude * 10 + (text[i] - '0');
  const int exponent = text[e_at + 1] == '-' ? -magnitude : magnitude;

  // 5. Positional notation for -5 <= E <= 9.
  if (exponent >= -5 && exponent <= 9) {
    text.erase(e_at);      // "[-]d0,d1d2...d9"
    text.erase(point, 1);  // "[-]d0d1...d9": d_i now sits at point - 1 + i
    std::size_t separator_at = 0;
    if (exponent >= 0) {
      // After d_E; for E = 9 that is the end, and the separator goes again just below.
      separator_at = point + static_cast<std::size_t>(exponent);
      text = text.substr(0, separator_at) + separator + text.substr(separator_at);
    } else {
      const std::size_t d0_at = point - 1;
      const std::string zeros(static_cast<std::size_t>(-exponent - 1), '0');
      text = text.substr(0, d0_at) + '0' + separator + zeros + text.substr(d0_at);
      separator_at = d0_at + 1;
    }
    DropTrailingFractionZeros(text, separator_at);
    return text;
  }

  // 6. Exponent notation, tightened. The exponent first, so the positions before it stay put.
  if (text[e_at + 1] == '+') text.erase(e_at + 1, 1);
  const std::size_t exponent_digits_at = text[e_at + 1] == '-' ? e_at + 2 : e_at + 1;
  while (text[exponent_digits_at] == '0') text.erase(exponent_digits_at, 1);  // E != 0 here
  std::string exponent_part = text.substr(e_at);
  text.erase(e_at);
  DropTrailingFractionZeros(text, point);
  return text + exponent_part;
}

std::string ReferenceGeneral(std::uint32_t bits, char separator) {
  return GeneralFromDefault(ReferenceDefault(bits), separator);
}

}  // namespace reference
