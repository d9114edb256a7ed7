#include <bit>
#include <string>

#include "decimal.h"
#include "realtext/realtext.h"

namespace realtext {

TFormatSettings DefaultFormatSettings;

namespace {

using detail::Decimal;

constexpr std::size_t kDefaultWidth = 16;

std::string NonFinite(const Decimal& d) {
  if (d.kind == Decimal::Kind::NaN) return "Nan";
  return d.negative ? "-Inf" : "+Inf";
}

void AppendUnsigned(std::string& out, int value) {
  if (value >= 10) AppendUnsigned(out, value / 10);
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string str_real_bits(std::uint32_t bits) {
  const Decimal d = detail::RoundToTenDigits(bits);
  if (d.kind != Decimal::Kind::Finite) {
    std::string word = NonFinite(d);
    return std::string(kDefaultWidth - word.size(), ' ') + word;
  }
  std::string out(kDefaultWidth, ' ');
  out[0] = d.negative ? '-' : ' ';
  out[1] = d.digits[0];
  out[2] = '.';
  for (std::size_t i = 1; i < 10; ++i) out[i + 2] = d.digits[i];
  out[12] = 'E';
  out[13] = d.exponent < 0 ? '-' : '+';
  const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
  out[14] = static_cast<char>('0' + magnitude / 10);
  out[15] = static_cast<char>('0' + magnitude % 10);
  return out;
}

// The general form is defined as edits of the default form; this builds the edited result
// straight from the shared digits, which gives the same text without the detour.
std::string FloatToStr_bits(std::uint32_t bits, const TFormatSettings& settings) {
  const Decimal d = detail::RoundToTenDigits(bits);
  if (d.kind != Decimal::Kind::Finite) return NonFinite(d);

  std::size_t significant = 10;  // digits kept once trailing zeros are gone
  while (significant > 1 && d.digits[significant - 1] == '0') --significant;

  std::string out;
  out.reserve(24);
  if (d.negative) out.push_back('-');
  const int e = d.exponent;
  if (e >= -5 && e <= 9) {
    if (e >= 0) {
      const auto integer_digits = static_cast<std::size_t>(e) + 1;
      out.append(d.digits.data(), integer_digits);
      if (significant > integer_digits) {
        out.push_back(settings.DecimalSeparator);
        out.append(d.digits.data() + integer_digits, significant - integer_digits);
      }
    } else {
      out.push_back('0');
      out.push_back(settings.DecimalSeparator);
      out.append(static_cast<std::size_t>(-e - 1), '0');
      out.append(d.digits.data(), significant);
    }
    return out;
  }
  out.push_back(d.digits[0]);
  if (significant > 1) {
    out.push_back(settings.DecimalSeparator);
    out.append(d.digits.data() + 1, significant - 1);
  }
  out.push_back('E');
  if (e < 0) out.push_back('-');
  AppendUnsigned(out, e < 0 ? -e : e);
  return out;
}

std::string str_real(Single value) { return str_real_bits(std::bit_cast<std::uint32_t>(value)); }

std::string FloatToStr(Single value, const TFormatSettings& settings) {
  return FloatToStr_bits(std::bit_cast<std::uint32_t>(value), settings);
}

std::string FloatToStr(Single value) { return FloatToStr(value, DefaultFormatSettings); }

}  // namespace realtext
