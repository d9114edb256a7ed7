// SPDX-License-Identifier: MIT
#include "reference/reference.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <locale.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace reference {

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
  // The magnitude is m * 2^e exactly: a subnormal's fraction times the smallest subnormal, or a
  // normal's with its hidden bit.
  std::uint32_t m;
  int e;
  Text non_finite;
};

Split SplitPattern(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const std::uint32_t biased_exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t fraction = bits & 0x7F'FFFFu;
  if (biased_exponent == 0xFFu) {
    return {false, negative, 0,
            0,     0,        RightAligned(fraction != 0 ? "Nan" : negative ? "-Inf" : "+Inf")};
  }
  const float magnitude = std::bit_cast<float>(bits & 0x7FFF'FFFFu);
  const bool subnormal = biased_exponent == 0;
  return {true,
          negative,
          static_cast<double>(magnitude),
          subnormal ? fraction : fraction | 0x80'0000u,
          subnormal ? -149 : static_cast<int>(biased_exponent) - 150,
          {}};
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

// The exact rounding, in integers only: m * 2^e * 10^(9 - E) is rounded to the nearest whole
// number, ties to the even one, for the E that puts it in [10^9, 10^10). m < 2^24 and
// -149 <= e <= 104, so for E <= 9 the scaled value is m * 10^(9 - E) (below 2^24 * 10^54 < 2^204)
// over 2^-e, and for E >= 10 it is m * 2^e (below 2^128) over 10^(E - 9) (at most 10^29).

// A whole number below 2^256, four 64-bit limbs, the lowest first.
struct Wide {
  std::uint64_t limb[4] = {};
};

// The wide steps: with the compilers' 128-bit integers where they have them (64-bit targets),
// in 32-bit halves elsewhere, or everywhere with REALTEXT_PORTABLE_MULTIPLY, the build option
// that tests the 32-bit targets' way on a 64-bit machine. The factors are m (below 2^24) and
// 10, so a product of a half and a factor, plus a carry below the factor, stays below 2^64.

// The quotient and remainder of m * 2^e by 10^k, as ScaleDown needs them.
struct Division {
  std::uint64_t quotient;  // its low word
  bool quotient_above_2_64;
  int twice_remainder_vs_divisor;  // -1 below, 0 equal, 1 above
};

#if defined(__SIZEOF_INT128__) && !defined(REALTEXT_PORTABLE_MULTIPLY)
// -Wpedantic flags the type unless it is marked as an extension.
__extension__ using Uint128 = unsigned __int128;

constexpr Wide TimesSmall(const Wide& a, std::uint64_t factor) {
  Wide product;
  Uint128 carry = 0;
  for (int i = 0; i < 4; ++i) {
    carry += static_cast<Uint128>(a.limb[i]) * factor;
    product.limb[i] = static_cast<std::uint64_t>(carry);
    carry >>= 64;
  }
  return product;
}

Division DivideShifted(std::uint32_t m, int e, const Wide& power) {
  const Uint128 numerator = static_cast<Uint128>(m) << e;
  const Uint128 divisor = static_cast<Uint128>(power.limb[1]) << 64 | power.limb[0];
  const Uint128 quotient = numerator / divisor;
  const Uint128 remainder = numerator - quotient * divisor;
  // remainder < divisor < 2^97, so doubling it cannot overflow.
  const Uint128 twice = remainder << 1;
  return {static_cast<std::uint64_t>(quotient), (quotient >> 64) != 0,
          twice < divisor    ? -1
          : twice == divisor ? 0
                             : 1};
}
#else
constexpr Wide TimesSmall(const Wide& a, std::uint64_t factor) {
  constexpr std::uint64_t kHalf = 0xFFFF'FFFFu;
  if (factor > kHalf) throw std::logic_error("reference factor too large");
  Wide product;
  std::uint64_t carry = 0;  // below factor
  for (int i = 0; i < 4; ++i) {
    const std::uint64_t low = (a.limb[i] & kHalf) * factor + carry;
    const std::uint64_t high = (a.limb[i] >> 32) * factor + (low >> 32);
    product.limb[i] = high << 32 | (low & kHalf);
    carry = high >> 32;
  }
  return product;
}

// A number below 2^128 as two words, with what long division by shifting and subtracting
// takes of it.
struct Pair {
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  friend constexpr bool operator==(const Pair&, const Pair&) = default;
  friend constexpr bool operator<(const Pair& a, const Pair& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
  }
  constexpr int Width() const {
    return high != 0 ? 64 + static_cast<int>(std::bit_width(high))
                     : static_cast<int>(std::bit_width(low));
  }
  constexpr Pair ShiftedUp(int by) const {  // 0 <= by < 128, no bit lost
    if (by == 0) return *this;
    if (by >= 64) return {low << (by - 64), 0};
    return {high << by | low >> (64 - by), low << by};
  }
  constexpr Pair HalvedDown() const { return {high >> 1, high << 63 | low >> 1}; }
  constexpr Pair Minus(const Pair& b) const {  // b <= *this
    return {high - b.high - (low < b.low ? 1 : 0), low - b.low};
  }
};

Division DivideShifted(std::uint32_t m, int e, const Wide& power) {
  Pair remainder = Pair{0, m}.ShiftedUp(e);
  const Pair divisor{power.limb[1], power.limb[0]};
  Pair quotient;
  if (!(remainder < divisor)) {
    // The divisor lined up under the numerator's top bit, then one quotient bit per place.
    const int places = remainder.Width() - divisor.Width();
    Pair shifted = divisor.ShiftedUp(places);
    for (int place = places; place >= 0; --place, shifted = shifted.HalvedDown()) {
      quotient = quotient.ShiftedUp(1);
      if (!(remainder < shifted)) {
        remainder = remainder.Minus(shifted);
        quotient.low |= 1;
      }
    }
  }
  // remainder < divisor < 2^97, so doubling it cannot overflow.
  const Pair twice = remainder.ShiftedUp(1);
  return {quotient.low, quotient.high != 0, twice < divisor ? -1 : twice == divisor ? 0 : 1};
}
#endif

constexpr int kLargestScale = 54;  // 9 - E for the smallest E, -45

struct Powers {
  Wide of_ten[kLargestScale + 1];
};

constexpr Powers kPowers = [] {
  Powers powers;
  powers.of_ten[0].limb[0] = 1;
  for (int k = 1; k <= kLargestScale; ++k) powers.of_ten[k] = TimesSmall(powers.of_ten[k - 1], 10);
  return powers;
}();

// The scaled value's whole part, and how its dropped fraction compares with one half.
struct Scaled {
  std::uint64_t whole;  // only meaningful below 2^64; the callers look at it only then
  bool above_2_64;
  int fraction_vs_half;  // -1 below, 0 exactly a half, 1 above
};

// m * 10^k / 2^shift for k >= 0, shift >= 0.
Scaled ScaleUp(std::uint32_t m, int k, int shift) {
  const Wide product = TimesSmall(kPowers.of_ten[k], m);
  // The whole part: the bits from `shift` on.
  const int word = shift / 64;
  const int bit = shift % 64;
  Scaled scaled{};
  std::uint64_t low = word < 4 ? product.limb[word] >> bit : 0;
  if (bit != 0 && word + 1 < 4) low |= product.limb[word + 1] << (64 - bit);
  scaled.whole = low;
  for (int i = word + 1; i < 4; ++i) {
    // Any bit at 64 + shift or above.
    const std::uint64_t limb = product.limb[i];
    const std::uint64_t above = i == word + 1 && bit != 0 ? limb >> bit : limb;
    if (above != 0) scaled.above_2_64 = true;
  }
  if (shift == 0) {
    scaled.fraction_vs_half = -1;
    return scaled;
  }
  // The dropped bits: bit shift - 1 is the half, those below it decide above from exactly.
  const int half_at = shift - 1;
  const bool half = ((product.limb[half_at / 64] >> (half_at % 64)) & 1) != 0;
  bool below_half = false;
  for (int i = 0; i * 64 < half_at; ++i) {
    std::uint64_t limb = product.limb[i];
    if ((i + 1) * 64 > half_at) limb &= (std::uint64_t{1} << (half_at % 64)) - 1;
    if (limb != 0) below_half = true;
  }
  scaled.fraction_vs_half = !half ? -1 : below_half ? 1 : 0;
  return scaled;
}

// m * 2^e / 10^k for k >= 1, e >= 0, m * 2^e < 2^128.
Scaled ScaleDown(std::uint32_t m, int e, int k) {
  const Division division = DivideShifted(m, e, kPowers.of_ten[k]);
  Scaled scaled{};
  scaled.whole = division.quotient;
  scaled.above_2_64 = division.quotient_above_2_64;
  scaled.fraction_vs_half = division.twice_remainder_vs_divisor;
  return scaled;
}

Scaled ScaleToTenDigits(std::uint32_t m, int e, int exponent) {
  const int k = 9 - exponent;
  if (k >= 0) {
    if (e >= 0) {
      // A whole number: m * 10^k shifted up, flagged when that leaves 64 bits.
      Scaled scaled = ScaleUp(m, k, 0);
      scaled.above_2_64 =
          scaled.above_2_64 || e >= 64 || (e > 0 && (scaled.whole >> (64 - e)) != 0);
      scaled.whole = e < 64 ? scaled.whole << e : 0;
      return scaled;
    }
    return ScaleUp(m, k, -e);
  }
  return ScaleDown(m, e, -k);
}

constexpr std::uint64_t kTenNine = 1'000'000'000;
constexpr std::uint64_t kTenTen = 10'000'000'000;

struct Scientific {
  std::uint64_t significand;  // 10^9..10^10 - 1, or 0 for zero
  int exponent;
};

Scientific RoundToTenDigits(std::uint32_t m, int e) {
  if (m == 0) return {0, 0};
  // floor(log10(m * 2^e)) or one below it: the highest bit's place times log10(2) rounded
  // down (78913 / 2^18 is within 2^-19 of it), then settled by the scaled value itself.
  const int top_bit = e + static_cast<int>(std::bit_width(m)) - 1;
  int exponent = (top_bit * 78'913) >> 18;
  Scaled scaled = ScaleToTenDigits(m, e, exponent);
  while (scaled.above_2_64 || scaled.whole >= kTenTen) {
    scaled = ScaleToTenDigits(m, e, ++exponent);
  }
  while (scaled.whole < kTenNine) scaled = ScaleToTenDigits(m, e, --exponent);
  std::uint64_t n = scaled.whole;
  if (scaled.fraction_vs_half > 0 || (scaled.fraction_vs_half == 0 && n % 2 == 1)) ++n;
  // Rounding 9999999999.5 or more up gives 10^10: ten digits one place higher, 1000000000.
  if (n == kTenTen) return {kTenNine, exponent + 1};
  return {n, exponent};
}

}  // namespace

Text ToCharsDefaultText(std::uint32_t bits) {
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

Text DefaultText(std::uint32_t bits) {
  const Split split = SplitPattern(bits);
  if (!split.finite) return split.non_finite;
  const Scientific rounded = RoundToTenDigits(split.m, split.e);
  char digits[16];
  std::uint64_t n = rounded.significand;
  for (int i = 10; i >= 2; --i, n /= 10) digits[i] = static_cast<char>('0' + n % 10);
  digits[0] = static_cast<char>('0' + n);
  digits[1] = '.';
  digits[11] = 'E';
  digits[12] = rounded.exponent < 0 ? '-' : '+';
  const int magnitude = rounded.exponent < 0 ? -rounded.exponent : rounded.exponent;
  digits[13] = static_cast<char>('0' + magnitude / 10);
  digits[14] = static_cast<char>('0' + magnitude % 10);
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
