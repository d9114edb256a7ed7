#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "decimal.h"
#include "realtext/realtext.h"

namespace realtext {

TFormatSettings DefaultFormatSettings;

namespace {

using detail::Decimal;
using detail::kLargestDecimalExponent;
using detail::kSmallestDecimalExponent;

constexpr std::uint32_t kEightDigitsEnd = 100'000'000;
constexpr std::uint64_t kAsciiZeros = 0x3030'3030'3030'3030u;  // '0' in every byte
constexpr std::size_t kExponents = kLargestDecimalExponent - kSmallestDecimalExponent + 1;

// The digit writer and the tables of exponent texts store several characters as one word and
// rely on its lowest byte going first; both targets are little-endian.
static_assert(std::endian::native == std::endian::little);

// "00" "01" ... "99".
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

constexpr bool DividesByMultiplyShift(std::uint32_t divisor, std::uint32_t multiplier, int shift,
                                      std::uint32_t below) {
  for (std::uint32_t x = 0; x < below; ++x) {
    if (((x * multiplier) >> shift) != x / divisor) return false;
  }
  return true;
}
static_assert(DividesByMultiplyShift(100, 10486, 20, 10'000));
static_assert(DividesByMultiplyShift(10, 103, 10, 100));

// The eight digits of x < 10^8, one per byte as 0..9, the most significant in the lowest byte,
// so that storing the word writes them in reading order. Each step splits every lane of the
// word into two lanes of half the width, quotient low and remainder high: by 10^4 into two
// 32-bit lanes, by 10^2 into four 16-bit lanes, by 10 into eight bytes. A lane's multiply-shift
// quotient stays inside the lane (y * 10486 < 2^27, z * 103 < 2^14), and what a lane's product
// shifts down into the lane below lands above that lane's quotient, where the mask drops it.
// (y << 16) - q * (100 * 2^16 - 1) is (y - 100 q) * 2^16 + q, the remainder above the
// quotient, in one multiply; no lane borrows, as each lane's result is nonnegative.
std::uint64_t EightDigitValues(std::uint32_t x) {
  const std::uint64_t fours = (x / 10'000) | (std::uint64_t{x % 10'000} << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000'007F'0000'007Fu;
  const std::uint64_t pairs = (fours << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F'000F'000F'000Fu;
  return (pairs << 8) - tens * ((10 << 8) - 1);
}

// The ten digits of a Decimal's significand: d0 d1 as characters, d2..d9 as digit bytes.
struct TenDigits {
  explicit TenDigits(std::uint64_t significand)
      : rest(EightDigitValues(static_cast<std::uint32_t>(significand % kEightDigitsEnd))) {
    std::memcpy(leading.data(), kDigitPairs.data() + 2 * (significand / kEightDigitsEnd), 2);
  }

  // d0..d9 at out[0..9].
  void Write(char* out) const {
    std::memcpy(out, leading.data(), 2);
    WriteRest(out + 2);
  }

  // d2..d9 at out[0..7].
  void WriteRest(char* out) const {
    const std::uint64_t ascii = rest + kAsciiZeros;
    std::memcpy(out, &ascii, sizeof ascii);
  }

  // How many digits are left once the trailing zeros go, at least one (zero keeps its d0).
  int Significant() const {
    // The last nonzero digit of d2..d9 is the word's highest nonzero byte (countl_zero(0) is
    // 64, leaving 2); with none, d1 decides between 2 and 1.
    const int zero_run = static_cast<int>(rest == 0) & static_cast<int>(leading[1] == '0');
    return 10 - std::countl_zero(rest) / 8 - zero_run;
  }

  std::array<char, 2> leading{};
  std::uint64_t rest;
};

// The four characters the default form ends with, "E+02", "E-45", for each exponent, as one
// word.
constexpr std::array<std::uint32_t, kExponents> kDefaultExponentTexts = [] {
  std::array<std::uint32_t, kExponents> texts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
    const std::uint32_t sign = e < 0 ? '-' : '+';
    texts[static_cast<std::size_t>(e - kSmallestDecimalExponent)] =
        'E' | sign << 8 | (('0' + magnitude / 10) << 16) | (('0' + magnitude % 10) << 24);
  }
  return texts;
}();

// Every notation of the general form shows a window of "00000d0d1...d9": positional notation
// (-5 <= E <= 9) from d0 for E >= 0 and from -E places before it for E < 0 ("0" and -E - 1
// zeros), exponent notation from d0 with a suffix. The separator goes after the first `whole`
// characters, and only if a significant digit follows.
struct GeneralLayout {
  std::uint32_t suffix;          // "E", a minus for E < 0, no leading zero; first character lowest
  std::uint8_t suffix_length;    // 0 in positional notation
  std::uint8_t start;            // where the window starts
  std::uint8_t whole;            // characters before the separator
  std::int8_t fraction_offset;   // digits after `whole` up to the last significant, less the
                                 // count of significant digits
};

constexpr int kLeadingZeros = 5;

constexpr std::array<GeneralLayout, kExponents> kGeneralLayouts = [] {
  std::array<GeneralLayout, kExponents> layouts{};
  for (int e = kSmallestDecimalExponent; e <= kLargestDecimalExponent; ++e) {
    GeneralLayout& layout = layouts[static_cast<std::size_t>(e - kSmallestDecimalExponent)];
    const bool positional = e >= -5 && e <= 9;
    const int start = kLeadingZeros + (positional && e < 0 ? e : 0);
    const int whole = positional && e > 0 ? e + 1 : 1;
    layout.start = static_cast<std::uint8_t>(start);
    layout.whole = static_cast<std::uint8_t>(whole);
    layout.fraction_offset = static_cast<std::int8_t>(kLeadingZeros - start - whole);
    if (!positional) {
      const auto magnitude = static_cast<std::uint32_t>(e < 0 ? -e : e);
      std::uint32_t suffix = 'E';
      int length = 1;
      if (e < 0) suffix |= std::uint32_t{'-'} << (8 * length++);
      if (magnitude >= 10) suffix |= ('0' + magnitude / 10) << (8 * length++);
      suffix |= ('0' + magnitude % 10) << (8 * length++);
      layout.suffix = suffix;
      layout.suffix_length = static_cast<std::uint8_t>(length);
    }
  }
  return layouts;
}();

std::size_t ExponentIndex(int exponent) {
  return static_cast<std::size_t>(exponent - kSmallestDecimalExponent);
}

// The default form of a non-finite value, right-aligned in its 16 characters.
std::string_view NonFiniteDefault(const Decimal& d) {
  if (d.kind == Decimal::Kind::NaN) return "             Nan";
  return d.negative ? "            -Inf" : "            +Inf";
}

std::string_view NonFiniteGeneral(const Decimal& d) {
  if (d.kind == Decimal::Kind::NaN) return "Nan";
  return d.negative ? "-Inf" : "+Inf";
}

// Writes exactly kDefaultFormLength characters.
char* WriteDefault(char* out, std::uint32_t bits) {
  const Decimal d = detail::RoundToTenDigits(bits);
  if (d.kind != Decimal::Kind::Finite) {
    std::memcpy(out, NonFiniteDefault(d).data(), kDefaultFormLength);
    return out + kDefaultFormLength;
  }
  const TenDigits digits(d.significand);
  out[0] = d.negative ? '-' : ' ';
  out[1] = digits.leading[0];
  out[2] = '.';
  out[3] = digits.leading[1];
  digits.WriteRest(out + 4);
  std::memcpy(out + 12, &kDefaultExponentTexts[ExponentIndex(d.exponent)], 4);
  return out + kDefaultFormLength;
}

// The general form is defined as edits of the default form; this builds the edited result
// straight from the shared digits, which gives the same text without the detour. The copies
// are of a fixed 16 bytes, and what depends on the exponent comes from a table, so no copy's
// length and hardly a branch depends on the value. Returns the text, which lives in `scratch`.
std::string_view BuildGeneral(std::array<char, 48>& scratch, std::uint32_t bits, char separator) {
  const Decimal d = detail::RoundToTenDigits(bits);
  if (d.kind != Decimal::Kind::Finite) return NonFiniteGeneral(d);
  const TenDigits digits(d.significand);
  const GeneralLayout& layout = kGeneralLayouts[ExponentIndex(d.exponent)];
  std::array<char, 32> padded;
  std::memset(padded.data(), '0', padded.size());
  digits.Write(padded.data() + kLeadingZeros);

  scratch[0] = '-';
  char* const text = scratch.data() + (d.negative ? 1 : 0);
  std::memcpy(text, padded.data() + layout.start, 16);
  text[layout.whole] = separator;
  std::memcpy(text + layout.whole + 1, padded.data() + layout.start + layout.whole, 16);
  // Past the last significant digit if one follows the whole part, else past the whole part;
  // worked out with a mask, as a branch here would often go the wrong way.
  const int fraction = digits.Significant() + layout.fraction_offset;
  char* const number_end = text + layout.whole + ((fraction + 1) & -static_cast<int>(fraction > 0));
  std::memcpy(number_end, &layout.suffix, sizeof layout.suffix);
  const char* const end = number_end + layout.suffix_length;
  return {scratch.data(), static_cast<std::size_t>(end - scratch.data())};
}

}  // namespace

std::string str_real_bits(std::uint32_t bits) {
  std::array<char, kDefaultFormLength> out;
  WriteDefault(out.data(), bits);
  // One character more than a std::string holds in place, so this allocates, once.
  return std::string(out.data(), out.size());
}

std::string FloatToStr_bits(std::uint32_t bits, const TFormatSettings& settings) {
  std::array<char, 48> scratch;
  return std::string(BuildGeneral(scratch, bits, settings.DecimalSeparator));
}

std::string str_real(Single value) { return str_real_bits(std::bit_cast<std::uint32_t>(value)); }

std::string FloatToStr(Single value, const TFormatSettings& settings) {
  return FloatToStr_bits(std::bit_cast<std::uint32_t>(value), settings);
}

std::string FloatToStr(Single value) { return FloatToStr(value, DefaultFormatSettings); }

char* str_real_to(char* out, Single value) { return WriteDefault(out, std::bit_cast<std::uint32_t>(value)); }

char* FloatToStr_to(char* out, Single value, const TFormatSettings& settings) {
  std::array<char, 48> scratch;
  const std::string_view text = BuildGeneral(scratch, std::bit_cast<std::uint32_t>(value), settings.DecimalSeparator);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace realtext
