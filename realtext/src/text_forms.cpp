// SPDX-License-Identifier: MIT
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "decimal.h"
#include "processor.h"
#include "realtext/writers.h"
#include "text_tables.h"
#include "writers_internal.h"

// The writers of one value. What keeps them fast, and what a change must keep:
// - the common path calls nothing: the rounding, the digits and the stores are inlined, and
//   what is rare (a value near a half, the processor without LZCNT) goes out of line;
// - the decimal value stays in registers from the rounding to the last store, never in memory;
// - the text is stored in whole words from tables made at compile time, never a character at a
//   time, and no store goes past the room (kDefaultFormLength, kMaxGeneralFormLength);
// - no branch depends on the exponent or the digits, only on the kind of value.
// Re-time a change against the build before it by alternating the two binaries, one command
// (docs/benchmarks.md has the rest of the method):
//   taskset -c CPU build/release/bench/realtext-bench
//     --benchmark_filter='^(str_real_to|FloatToStr_to)/(random|typical)$'
//     --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//     --benchmark_enable_random_interleaving=true

namespace realtext {

TFormatSettings DefaultFormatSettings;

namespace {

using detail::Decimal;
using detail::ExponentIndex;

constexpr std::uint64_t kAsciiZeros = 0x3030'3030'3030'3030u;  // '0' in every byte

constexpr bool DividesByMultiplyShift(std::uint32_t divisor, std::uint32_t multiplier, int shift,
                                      std::uint32_t below) {
  for (std::uint32_t x = 0; x < below; ++x) {
    if (((x * multiplier) >> shift) != x / divisor) return false;
  }
  return true;
}
static_assert(DividesByMultiplyShift(100, 10486, 20, 10'000));
static_assert(DividesByMultiplyShift(10, 103, 10, 100));

// A significand is below 10^10 < 2^34. Dividing it by 10^4 = 2^4 * 625 or 10^8 = 2^8 * 390625
// is floor(floor(n / 2^t) / odd), and the second division is a multiply by M = ceil(2^k / odd)
// and a shift: with x = n >> t < 2^b and M * odd = 2^k + err, x * M / 2^k exceeds x / odd by
// x * err / (odd * 2^k), less than 1 / odd when x * err < 2^k, so the floor is exact. With
// these k, x * M stays below 2^64 and M below 2^31, so one 64-bit multiply by an immediate
// does it, where dividing the 64-bit n needs a 128-bit product.
constexpr bool DividesExactly(std::uint64_t odd, std::uint64_t multiplier, int shift, int twos,
                              int input_bits) {
  const std::uint64_t power = std::uint64_t{1} << shift;
  const std::uint64_t x_end = std::uint64_t{1} << input_bits;
  return multiplier == (power + odd - 1) / odd && multiplier < (std::uint64_t{1} << 31) &&
         (x_end - 1) * (multiplier * odd - power) < power &&
         (x_end - 1) <= ~std::uint64_t{0} / multiplier &&
         (std::uint64_t{10'000'000'000} >> twos) < x_end;
}

constexpr std::uint64_t kTenFourMultiplier = 879'609'303;  // ceil(2^39 / 625)
constexpr std::uint64_t kTenEightMultiplier = 90'071'993;  // ceil(2^45 / 390625)
static_assert(DividesExactly(625, kTenFourMultiplier, 39, 4, 30));
static_assert(DividesExactly(390'625, kTenEightMultiplier, 45, 8, 26));

// n / 10^4 and n / 10^8 for a significand n < 10^10.
std::uint64_t DivideByTenFour(std::uint64_t n) { return ((n >> 4) * kTenFourMultiplier) >> 39; }
std::uint64_t DivideByTenEight(std::uint64_t n) { return ((n >> 8) * kTenEightMultiplier) >> 45; }

// The eight digits of high * 10^4 + low, high and low below 10^4, one per byte as 0..9, the
// most significant in the lowest byte, so that storing the word writes them in reading order.
// Each step splits every lane of the word into two lanes of half the width, quotient low and
// remainder high: the two 32-bit lanes of high and low into four 16-bit lanes by 10^2, those
// into eight bytes by 10. A lane's multiply-shift quotient stays inside the lane
// (y * 10486 < 2^27, z * 103 < 2^14), and what a lane's product shifts down into the lane below
// lands above that lane's quotient, where the mask drops it. (y << 16) - q * (100 * 2^16 - 1)
// is (y - 100 q) * 2^16 + q, the remainder above the quotient, in one multiply; no lane
// borrows, as each lane's result is nonnegative.
std::uint64_t EightDigitValues(std::uint32_t high, std::uint32_t low) {
  const std::uint64_t fours = high | (std::uint64_t{low} << 32);
  const std::uint64_t hundreds = ((fours * 10486) >> 20) & 0x0000'007F'0000'007Fu;
  const std::uint64_t pairs = (fours << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F'000F'000F'000Fu;
  return (pairs << 8) - tens * ((10 << 8) - 1);
}

// The ten digits of a Decimal's significand: d0 d1 as a number 0..99, d2..d9 as digit bytes.
struct TenDigits {
  // The three parts come from the significand side by side, not one from another, so that the
  // multiplies that divide wait on nothing but the significand.
  explicit TenDigits(std::uint64_t significand)
      : leading(static_cast<std::uint32_t>(DivideByTenEight(significand))),
        rest(EightDigitValues(
            static_cast<std::uint32_t>(DivideByTenFour(significand)) - leading * 10'000,
            static_cast<std::uint32_t>(significand - DivideByTenFour(significand) * 10'000))) {}

  // d2..d9 as characters.
  std::uint64_t RestText() const { return rest + kAsciiZeros; }

  // The scan word of d1..d9 (text_tables.h), from d1's mark.
  std::uint64_t SignificantScan(std::uint32_t d1_mark) const {
    return detail::ScanWord(rest, d1_mark);
  }

  std::uint32_t leading;
  std::uint64_t rest;
};

// The count of significant digits starts from the count of leading zeros of a word that is not
// zero, 63 - b for its highest set bit b (the order of the layout's lengths, GeneralLayout::ends):
// the first step of the general form's longest chain after the digits. Two ways to take it:
//
// The compiler's, right on every processor; for baseline x86-64 that is BSR and an XOR with 63,
// and a dependent BSR takes four cycles on the processors measured.
struct PortableScan {
  static std::size_t LeadingZeros(std::uint64_t word) {
    return static_cast<std::size_t>(__builtin_clzll(word));
  }
};

// LZCNT, one cycle, on x86-64 processors that have it. One without it runs the same bytes as
// BSR (the prefix that makes them LZCNT is ignored there), which gives b rather than 63 - b, so
// it is taken only where processor.h's choice, made once from CPUID, says so. Elsewhere it is
// the compiler's count, which is then as fast as the processor allows.
struct FastScan {
#if defined(__x86_64__)
  static std::size_t LeadingZeros(std::uint64_t word) {
    std::uint64_t zeros;
    asm("lzcnt %1, %0" : "=r"(zeros) : "rm"(word) : "cc");
    return static_cast<std::size_t>(zeros);
  }
  static bool Available() { return detail::processor_choice.lzcnt; }
#else
  static std::size_t LeadingZeros(std::uint64_t word) { return PortableScan::LeadingZeros(word); }
  static constexpr bool Available() { return true; }
#endif
};

// The writers assemble several characters in one word, the first character in its lowest byte
// (as the tables lay them out), and store the word whole. That lowest byte goes first in memory
// on a little-endian machine; on a big-endian one the word is reversed before the store.
constexpr std::uint32_t ReverseBytes(std::uint32_t word) { return __builtin_bswap32(word); }
constexpr std::uint64_t ReverseBytes(std::uint64_t word) { return __builtin_bswap64(word); }
static_assert(ReverseBytes(std::uint32_t{0x0102'0304u}) == 0x0403'0201u);
static_assert(ReverseBytes(std::uint64_t{0x0102'0304'0506'0708u}) == 0x0807'0605'0403'0201u);

template <typename Word>
void Store(char* out, Word word) {
  if constexpr (std::endian::native == std::endian::big) word = ReverseBytes(word);
  std::memcpy(out, &word, sizeof word);
}

// The texts of the non-finite values, in one word.
std::uint32_t NonFiniteGeneral(const Decimal& d) {
  if (d.kind == Decimal::Kind::NaN) return 'N' | 'a' << 8 | 'n' << 16;
  return (d.negative ? '-' : '+') | 'I' << 8 | 'n' << 16 | 'f' << 24;
}

// Writes exactly kDefaultFormLength characters, as two words: " d0.d1d2..d5" and
// "d6..d9E+XX".
char* WriteDefault(char* out, const Decimal& d) {
  if (d.kind != Decimal::Kind::Finite) [[unlikely]] {
    // Right-aligned in the 16 characters: twelve spaces and "+Inf", "-Inf" or " Nan".
    const std::uint64_t spaces = 0x2020'2020'2020'2020u;
    const std::uint32_t last_four =
        d.kind == Decimal::Kind::NaN ? ' ' | NonFiniteGeneral(d) << 8 : NonFiniteGeneral(d);
    Store(out, spaces);
    Store(out + 8, (spaces & 0xFFFF'FFFFu) | std::uint64_t{last_four} << 32);
    return out + kDefaultFormLength;
  }
  const TenDigits digits(d.significand);
  const std::uint64_t rest = digits.RestText();
  const std::uint64_t sign = ' ' + std::uint64_t{d.negative} * ('-' - ' ');
  Store(out, sign | detail::kDefaultLeads[digits.leading] | rest << 32);
  Store(out + 8, (rest >> 32) | detail::kDefaultExponentTexts[ExponentIndex(d.exponent)]);
  return out + kDefaultFormLength;
}

// The general form, built from the shared digits by the four stores of the exponent's layout
// (text_tables.h explains them, with an example of each layout), so that no branch depends on
// the exponent. Of the words only the front one is computed per exponent, and V for it from
// d2..d7's values rather than from the text, so that as few operations as can be stand between
// the digits and its store: a reader of the text right after waits on each store that covers
// what it reads. Inlined into its callers, so that the Decimal stays in registers.
// The text of a finite value after its sign: `start` is `out`, or one past the '-' in it.
template <typename Scan>
[[gnu::always_inline]] inline char* WriteGeneralNumber(char* start, const Decimal& d,
                                                       char separator) {
  const TenDigits digits(d.significand);
  const detail::GeneralLayout& layout = detail::kGeneralLayouts[ExponentIndex(d.exponent)];
  const std::uint64_t rest = digits.RestText();
  Store(start + layout.rest_at, rest);
  // V, "d0..d7"; the zeros go in beside the multiply rather than after it.
  const std::uint64_t v = (digits.rest << 16) + detail::kDigitPairs.fronts[digits.leading];
  Store(start, (v & layout.moving) * layout.move_factor + (v + layout.zeros));
  start[layout.separator_at] = separator;
  const std::size_t scan =
      Scan::LeadingZeros(digits.SignificantScan(detail::kDigitPairs.d1_marks[digits.leading]));
  const detail::GeneralLayout::Ends& ends = layout.ends[scan];
  Store(
      start + ends.suffix_at,
      static_cast<std::uint32_t>(detail::Multiply(rest, layout.rest_factor).high) | layout.suffix);
  return start + ends.length;
}

// The writers for a value whose rounding lands near a half, which is settled out of line. They
// are kept out of the common path, so that it calls nothing and has nothing to keep across a
// call.
[[gnu::noinline]] char* WriteDefaultNearHalf(char* out, std::uint32_t bits) {
  return WriteDefault(out, detail::RoundToTenDigits(bits));
}

template <typename Scan>
[[gnu::noinline]] char* WriteGeneralNearHalf(char* out, std::uint32_t bits, char separator) {
  const Decimal d = detail::RoundToTenDigits(bits);
  out[0] = '-';
  return WriteGeneralNumber<Scan>(out + (d.negative ? 1 : 0), d, separator);
}

char* WriteDefault(char* out, std::uint32_t bits) {
  if (const std::optional<Decimal> d = detail::RoundClearOfHalf(bits)) [[likely]] {
    return WriteDefault(out, *d);
  }
  return WriteDefaultNearHalf(out, bits);
}

// The '-' goes first, where the number overwrites it for a positive value, and the start of
// the number is settled from the sign bit, before the rounding and the digits, so that neither
// the sign nor `out` is kept beside them.
template <typename Scan>
[[gnu::always_inline]] inline char* WriteGeneralFor(char* out, std::uint32_t bits, char separator) {
  out[0] = '-';
  char* const start = out + (bits >> 31);
  if (const std::optional<Decimal> d = detail::RoundClearOfHalf(bits)) [[likely]] {
    if (d->kind != Decimal::Kind::Finite) [[unlikely]] {
      Store(out, NonFiniteGeneral(*d));
      return out + (d->kind == Decimal::Kind::NaN ? 3 : 4);
    }
    return WriteGeneralNumber<Scan>(start, *d, separator);
  }
  return WriteGeneralNearHalf<Scan>(out, bits, separator);
}

// The one branch on the processor, always the same way on one, so that the common path's scan
// is the fast one as it is.
[[gnu::always_inline]] inline char* WriteGeneral(char* out, std::uint32_t bits,
                                                 const TFormatSettings& settings) {
  if (!FastScan::Available()) [[unlikely]] {
    return detail::FloatToStrWithPortableScan_to(out, std::bit_cast<Single>(bits), settings);
  }
  return WriteGeneralFor<FastScan>(out, bits, settings.DecimalSeparator);
}

}  // namespace

std::string str_real_bits(std::uint32_t bits) {
  std::array<char, kDefaultFormLength> out;
  WriteDefault(out.data(), bits);
  // One character more than a std::string holds in place, so this allocates, once.
  return std::string(out.data(), out.size());
}

std::string FloatToStr_bits(std::uint32_t bits, const TFormatSettings& settings) {
  std::array<char, kMaxGeneralFormLength> out;
  return std::string(out.data(), WriteGeneral(out.data(), bits, settings));
}

std::string str_real(Single value) { return str_real_bits(std::bit_cast<std::uint32_t>(value)); }

std::string FloatToStr(Single value, const TFormatSettings& settings) {
  return FloatToStr_bits(std::bit_cast<std::uint32_t>(value), settings);
}

std::string FloatToStr(Single value) { return FloatToStr(value, DefaultFormatSettings); }

char* str_real_to(char* out, Single value) noexcept {
  return WriteDefault(out, std::bit_cast<std::uint32_t>(value));
}

// Out of the common path: the settings rather than the separator are handed to it, which g++
// would otherwise load and keep in a register of its own across the choice.
[[gnu::noinline]] char* detail::FloatToStrWithPortableScan_to(char* out, Single value,
                                                              const TFormatSettings& settings) {
  return WriteGeneralFor<PortableScan>(out, std::bit_cast<std::uint32_t>(value),
                                       settings.DecimalSeparator);
}

char* FloatToStr_to(char* out, Single value, const TFormatSettings& settings) noexcept {
  return WriteGeneral(out, std::bit_cast<std::uint32_t>(value), settings);
}

}  // namespace realtext
