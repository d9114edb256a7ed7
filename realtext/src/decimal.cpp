#include "decimal.h"

#include <bit>
#include <charconv>
#include <cstdint>

namespace realtext::detail {
namespace {

constexpr std::uint32_t kSignMask = 0x8000'0000u;
constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;

// Builds the double with exactly the value of a finite, non-negative binary32 pattern by
// moving bits, never by a conversion instruction: the widening must not touch the floating-
// point status, and every binary32 value, subnormals included, is a normal binary64.
double WidenMagnitude(std::uint32_t bits) {
  std::uint64_t fraction = bits & kFractionMask;
  int exponent = static_cast<int>((bits & kExponentMask) >> 23);
  if (exponent == 0) {
    if (fraction == 0) return 0.0;
    // Subnormal: shift the leading one into the hidden-bit place.
    exponent = 1;
    while ((fraction & 0x0080'0000u) == 0) {
      fraction <<= 1;
      --exponent;
    }
    fraction &= kFractionMask;
  }
  const auto biased = static_cast<std::uint64_t>(exponent - 127 + 1023);
  return std::bit_cast<double>((biased << 52) | (fraction << 29));
}

}  // namespace

Decimal RoundToTenDigits(std::uint32_t bits) {
  Decimal d;
  d.negative = (bits & kSignMask) != 0;
  if ((bits & kExponentMask) == kExponentMask) {
    d.kind = (bits & kFractionMask) == 0 ? Decimal::Kind::Infinite : Decimal::Kind::NaN;
    return d;
  }
  // "d.ddddddddde+XX": to_chars rounds the exact binary value once, and an exact tie goes to
  // the even digit, as printf does in the default rounding mode; so these digits agree with
  // what C tools print for the same value.
  char text[32];
  const auto result = std::to_chars(std::begin(text), std::end(text), WidenMagnitude(bits),
                                    std::chars_format::scientific, 9);
  d.digits[0] = text[0];
  for (int i = 1; i < 10; ++i) d.digits[static_cast<std::size_t>(i)] = text[i + 1];
  const char* exponent = text + 12;  // past "d.ddddddddde"
  const bool negative_exponent = *exponent == '-';
  int magnitude = 0;
  for (const char* p = exponent + 1; p < result.ptr; ++p) magnitude = magnitude * 10 + (*p - '0');
  d.exponent = negative_exponent ? -magnitude : magnitude;
  return d;
}

}  // namespace realtext::detail
