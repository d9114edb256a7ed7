// SPDX-License-Identifier: MIT
// The reader: text to the nearest single, in integers only, so that no floating-point
// exception can be raised whatever the text.
//
// Step 1 scans the text into at most 19 significant digits w and a decimal exponent q, with a
// flag for nonzero digits dropped past the nineteenth: the value is w * 10^q, or lies in
// [w * 10^q, (w + 1) * 10^q) when digits were dropped. Step 2 multiplies w, shifted up to 64
// bits, by the cached 10^q rounded up to 64 bits (powers_of_ten.h): the high word of the
// product is the value to within a unit or so, which decides the rounding unless the value
// lies within those units of a halfway point between two singles. Step 3 settles that rare
// case exactly, comparing the digits of the text with those of the halfway point.
#include "realtext/reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "decimal.h"
#include "powers_of_ten.h"
#include "wide_multiply.h"

namespace realtext {

namespace {

using detail::CachedPower;
using detail::Multiply;
using detail::PowerOfTen;
using Product = detail::Product128;

constexpr int kMaxKeptDigits = 19;  // 10^19 - 1 < 2^64
// Beyond these w * 10^q is out of range whatever its 19 digits: 10^39 is above the largest
// finite single, and 10^19 * 10^-66 below half the smallest subnormal, 2^-150 ~ 7.0E-46.
constexpr int kLargestScale = 38;
constexpr int kSmallestScale = -65;
static_assert(kSmallestScale >= detail::kSmallestPower && kLargestScale <= detail::kLargestPower);
// An exponent is read up to this and no further: past it the value is out of range unless
// about as many digits make up for it, more than any text in memory holds.
constexpr std::int64_t kExponentCap = 100'000'000'000'000'000;

constexpr std::uint32_t kSignBit = 0x8000'0000u;
constexpr std::uint32_t kInfinityBits = 0x7F80'0000u;
constexpr std::uint32_t kQuietNanBits = 0x7FC0'0000u;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
unsigned DigitOf(char c) { return static_cast<unsigned char>(c - '0'); }
char Lower(char c) { return static_cast<char>(c | 0x20); }  // for letters only

// Eight characters as one word, the first in the lowest byte whatever the byte order.
std::uint64_t LoadEight(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// `value`, or -`value` when `negative`, without a branch: a sign follows the input, and a
// branch on it would be mispredicted about half the time.
template <typename Signed>
constexpr Signed Negated(Signed value, bool negative) {
  const Signed mask = -static_cast<Signed>(negative);
  return (value ^ mask) - mask;
}

// `value`, with where it came from hidden from the optimizer: a 0 or 1 that follows the input
// is then used as a number, not made a branch with the code after it copied for each case.
template <typename T>
T Opaque(T value) {
  asm("" : "+r"(value));
  return value;
}

constexpr std::uint64_t kEveryByte = 0x0101'0101'0101'0101u;

// Whether every byte is '0'..'9': its high half 3, and still 3 once 6 is added, which takes
// ':'..'?' to 0x40..0x45 and carries into no other byte of a word whose high halves are all 3.
bool AreEightDigits(std::uint64_t word) {
  constexpr std::uint64_t kHighHalves = 0xF0 * kEveryByte;
  return ((word & kHighHalves) == 0x30 * kEveryByte) &&
         (((word + 0x06 * kEveryByte) & kHighHalves) == 0x30 * kEveryByte);
}

// The number eight digit characters spell, the first the most significant. Each step joins
// neighbouring lanes into one of twice the width, the first of them times 10, 100 or 10^4;
// no lane's value outgrows its width (99, 9999, 99999999), so nothing carries between lanes.
std::uint32_t EightDigitsValue(std::uint64_t word) {
  std::uint64_t lanes = word - 0x30 * kEveryByte;
  lanes = (lanes * 10 + (lanes >> 8)) & 0x00FF'00FF'00FF'00FFu;
  lanes = (lanes * 100 + (lanes >> 16)) & 0x0000'FFFF'0000'FFFFu;
  return static_cast<std::uint32_t>(lanes * 10'000 + (lanes >> 32));
}

// What step 1 found: the value is w * 10^q, w's digits the first up to 19 significant ones.
// For step 3 it also keeps where all the digits are, leading zeros included: `digits` up to
// `digits_end`, the separator at `separator_at` skipped, their integer times
// 10^`all_digits_exponent` being the exact value.
struct Scanned {
  std::uint64_t w = 0;
  std::int64_t q = 0;
  bool dropped_nonzero = false;  // a nonzero digit past the nineteenth
  const char* digits = nullptr;
  const char* digits_end = nullptr;
  const char* separator_at = nullptr;
  std::int64_t all_digits_exponent = 0;
};

// Where and why a read stopped short, for the whole-text form's message.
struct Stop {
  std::size_t position;
  ReadError error;
};

// The outcome of reading a start of the text: the bits read, or an error, with the end of
// what was read (or the error's position) and, on success, why reading went no further.
struct Outcome {
  ReadError error = ReadError::None;
  std::size_t position = 0;
  std::uint32_t bits = 0;
  Stop stop{0, ReadError::None};
};

// A digit was wanted at `at`: none, if the text ends there, or a bad character.
ReadError MissingDigit(std::string_view text, std::size_t at) {
  return at >= text.size() ? ReadError::NoDigits : ReadError::BadCharacter;
}

// Step 2 and 3's answer for w * 10^q: the bits of the positive single nearest to it, or
// OutOfRange.
struct Rounded {
  bool in_range;
  std::uint32_t bits;
};

// Whether [at, end) holds nothing but '0', the separator at `separator_at` (if any) aside: eight
// at a time, for the long runs of zeros that decide a value a digit past a halfway point.
bool OnlyZeros(const char* at, const char* end, const char* separator_at) {
  while (at < end) {
    const bool separator_among =
        separator_at != nullptr && separator_at >= at && separator_at - at < 8;
    if (end - at >= 8 && !separator_among) {
      if (LoadEight(at) != 0x30 * kEveryByte) return false;
      at += 8;
    } else {
      if (at != separator_at && *at != '0') return false;
      ++at;
    }
  }
  return true;
}

// The digits from `i` on, past the nineteenth significant one: only whether one is nonzero
// counts, and how many there are, so they go eight at a time. Returns their count.
std::size_t SkipDigits(std::string_view text, std::size_t& i, bool& nonzero) {
  const std::size_t begin = i;
  const std::size_t size = text.size();
  while (size - i >= 8) {
    const std::uint64_t word = LoadEight(&text[i]);
    if (!AreEightDigits(word)) break;
    nonzero |= word != 0x30 * kEveryByte;
    i += 8;
  }
  for (; i < size && IsDigit(text[i]); ++i) nonzero |= text[i] != '0';
  return i - begin;
}

// Step 3: the exact order of the text's value and the halfway point (2f + 1) * 2^j, as
// negative, zero or positive. The point's digits are made in big integers, at most 113 of
// them (2^25 * 5^150 < 10^113), and compared with the text's digits, so the time is that of
// reading the text once more.
[[gnu::noinline]] int CompareWithHalfway(const Scanned& s, std::uint32_t f, int j) {
  // The halfway point as G * 10^y: G = (2f + 1) * 2^j for j >= 0, and since
  // 2^j = 5^-j * 10^j, G = (2f + 1) * 5^-j and y = j for j < 0. G < 2^25 * 5^150 < 2^374 (j is
  // at least -150), and below 2^129 for j >= 0 (j is at most 103): twelve 32-bit limbs, the
  // least significant first.
  std::array<std::uint32_t, 12> limbs{};
  std::size_t used = 1;
  limbs[0] = 2 * f + 1;
  const auto multiply_small = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < used; ++i) {
      const std::uint64_t product = std::uint64_t{limbs[i]} * factor + carry;
      limbs[i] = static_cast<std::uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs[used++] = static_cast<std::uint32_t>(carry);
  };
  std::int64_t y = 0;
  if (j >= 0) {
    for (int i = 0; i < j; i += 16) multiply_small(std::uint32_t{1} << std::min(16, j - i));
  } else {
    constexpr int kFivesPerStep = 13;  // 5^13 < 2^32
    constexpr std::uint32_t kFiveToThirteen = 1'220'703'125;
    int fives = -j;
    for (; fives >= kFivesPerStep; fives -= kFivesPerStep) multiply_small(kFiveToThirteen);
    std::uint32_t rest = 1;
    for (; fives > 0; --fives) rest *= 5;
    multiply_small(rest);
    y = j;
  }

  // G's decimal digits, most significant first, from its base-10^9 digits.
  std::array<char, std::size_t{13} * 9> digits{};
  std::size_t digit_count = 0;
  std::array<std::uint32_t, 13> nines{};  // G in base 10^9, the least significant first
  std::size_t nine_count = 0;
  while (used > 0) {
    std::uint64_t remainder = 0;
    for (std::size_t i = used; i-- > 0;) {
      const std::uint64_t part = (remainder << 32) | limbs[i];
      limbs[i] = static_cast<std::uint32_t>(part / 1'000'000'000);
      remainder = part % 1'000'000'000;
    }
    nines[nine_count++] = static_cast<std::uint32_t>(remainder);
    while (used > 0 && limbs[used - 1] == 0) --used;
  }
  for (std::size_t i = nine_count; i-- > 0;) {
    std::array<char, 9> group{};
    std::uint32_t part = nines[i];
    for (std::size_t k = 9; k-- > 0;) {
      group[k] = static_cast<char>('0' + part % 10);
      part /= 10;
    }
    std::size_t from = 0;
    if (i == nine_count - 1) {  // the leading group, without its leading zeros
      while (from < 8 && group[from] == '0') ++from;
    }
    for (std::size_t k = from; k < 9; ++k) digits[digit_count++] = group[k];
  }

  // The text's significant digits: from the first nonzero one, which a nonzero w has.
  const char* first = s.digits;
  while (*first == '0' || first == s.separator_at) ++first;
  std::int64_t text_digits = s.digits_end - first;
  if (s.separator_at != nullptr && s.separator_at > first) --text_digits;

  // The text's value lies in [10^(n + x - 1), 10^(n + x)) for n digits times 10^x, and so
  // does G's: when the ends differ they order the values, else the digits do.
  const std::int64_t text_end = text_digits + s.all_digits_exponent;
  const std::int64_t point_end = static_cast<std::int64_t>(digit_count) + y;
  if (text_end != point_end) return text_end < point_end ? -1 : 1;
  std::size_t i = 0;
  const char* at = first;
  for (; at < s.digits_end && i < digit_count; ++at) {
    if (at == s.separator_at) continue;
    if (*at != digits[i]) return *at < digits[i] ? -1 : 1;
    ++i;
  }
  if (i == digit_count) return OnlyZeros(at, s.digits_end, s.separator_at) ? 0 : 1;
  for (; i < digit_count; ++i) {
    if (digits[i] != '0') return -1;
  }
  return 0;
}

// Steps 2 and 3 for a nonzero w.
[[gnu::always_inline]] inline Rounded Round(const Scanned& s) {
  if (s.q > kLargestScale) return {false, 0};
  if (s.q < kSmallestScale) return {false, 0};
  const int q = static_cast<int>(s.q);
  const int shift = std::countl_zero(s.w);
  const CachedPower& power = PowerOfTen(q);
  const Product p = Multiply(s.w << shift, power.significand);

  // The product P = (w << shift) * c, c = 10^q * 2^(63 - L) rounded up, lies in
  // [2^126, 2^128), and the value is X * 2^u with X = P / 2^64 and u = L + 1 - shift. The high
  // word H is X rounded down. When the power is exact and no digit was dropped X is known
  // exactly; else c exceeds the exact power by less than 1, so P the exact product by less than
  // w << shift < 2^64, and X lies in (H - 1, H + 1), or in (H - 1, H + 1 + 2^shift) when
  // digits were dropped (the value is then below (w + 1) * 10^q).
  const int u = power.exponent + 1 - shift;
  const int top = 62 + static_cast<int>(p.high >> 63);  // P >= 2^126: H's top bit is 62 or 63
  if (top + u >= 128) return {false, 0};                // X * 2^u >= about 2^128
  // The unit of the single's last bit, 2^(unit + u) (the bit `unit` of H): that of 24 bits for
  // a normal, 2^-149 below them.
  const int unit = std::max(top - 23, -149 - u);
  if (unit >= 66) return {false, 0};  // X * 2^u < 2^65 * 2^-215 = 2^-150, half the least

  const bool exact =
      !s.dropped_nonzero && static_cast<unsigned>(q) <= unsigned{detail::kLargestExactPower};
  const std::uint64_t above = s.dropped_nonzero ? 1 + (std::uint64_t{1} << shift) : 1;
  std::uint64_t f = 0;  // the significand X rounds down to
  bool up = false;
  bool settled = true;
  if (unit == 65) [[unlikely]] {  // f = 0, and the halfway point is X = 2^64
    settled = p.high <= ~std::uint64_t{0} - above + 1;
  } else {
    // Both cases without a branch on which one it is, which follows the input and would be
    // mispredicted often: an exact X is settled on either side of the half, and only a tie
    // needs its low word and f.
    const std::uint64_t half = std::uint64_t{1} << (unit - 1);
    const std::uint64_t rest = unit == 64 ? p.high : p.high & ((half << 1) - 1);
    f = unit == 64 ? 0 : p.high >> unit;
    up = rest > half;
    // The rare cases in one unsigned comparison, half - slack <= rest <= half: `up` follows
    // the input, and a test of it first would be a branch mispredicted half the time. With the
    // slack 0 of an exact X that is rest == half, a tie or just above it; else X may lie on
    // either side of the half (the bound rest == half - slack included only to keep the test
    // one comparison), which the digits settle.
    const std::uint64_t slack = above & (std::uint64_t{0} - std::uint64_t{!exact});  // no branch
    if (half - rest <= slack) [[unlikely]] {
      if (exact) {
        up = p.low != 0 || (f & 1) != 0;
      } else {
        settled = false;
      }
    }
  }
  if (!settled) [[unlikely]] {
    const int order = CompareWithHalfway(s, static_cast<std::uint32_t>(f), unit + u - 1);
    up = order > 0 || (order == 0 && (f & 1) != 0);
  }
  // A normal's biased exponent less one goes above its 24 bits, so that a carry out of them
  // moves to the next binade; a subnormal has none, and a carry makes it the least normal.
  const std::uint64_t bits = (static_cast<std::uint64_t>(unit + u + 149) << 23) + f + (up ? 1 : 0);
  if (bits == 0 || bits >= kInfinityBits) return {false, 0};
  return {true, static_cast<std::uint32_t>(bits)};
}

// The bits of ±w * 10^q, zero kept with its sign.
[[gnu::always_inline]] inline Outcome Finish(const Scanned& s, bool negative, std::size_t end,
                                             Stop stop) {
  const std::uint32_t sign = negative ? kSignBit : 0;
  if (s.w == 0) return {ReadError::None, end, sign, stop};
  const Rounded r = Round(s);
  if (!r.in_range) return {ReadError::OutOfRange, end, 0, stop};
  return {ReadError::None, end, r.bits | sign, stop};
}

// Where `text` stops fitting the default form of a finite value, [ -]d.dddddddddE[+-]dd, or 16
// when its first 16 characters fit.
std::size_t DefaultFormMismatch(std::string_view text) {
  constexpr std::string_view kShape = "sd.dddddddddEsdd";  // s: a sign, d: a digit
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    if (i >= text.size()) return i;
    const char c = text[i];
    bool fits = false;
    switch (kShape[i]) {
      case 'd':
        fits = IsDigit(c);
        break;
      case 's':
        fits = i == 0 ? (c == ' ' || c == '-') : (c == '+' || c == '-');
        break;
      default:
        fits = c == kShape[i];
        break;
    }
    if (!fits) return i;
  }
  return kShape.size();
}

// Whether `c` is one of the characters that `set` has a bit for, c - ' ' from 0 to 31. Without a
// branch, for a sign that follows the value and would be mispredicted half the time.
bool IsOneOf(char c, std::uint32_t set) {
  const auto offset = static_cast<unsigned char>(c - ' ');
  // The range test as a mask, not a condition, which the compiler would make a branch.
  const std::uint32_t in_range = 0u - static_cast<std::uint32_t>(offset < 32);
  return ((set >> (offset & 31)) & in_range & 1) != 0;
}

constexpr std::uint32_t CharacterSet(std::string_view characters) {
  std::uint32_t set = 0;
  for (const char c : characters) set |= std::uint32_t{1} << (c - ' ');
  return set;
}

// Whether the 16 characters at `at` are a default form of a finite value: what
// DefaultFormMismatch finds, the quick way. Every test is evaluated and only the answer is
// branched on: where a text is not the form, its tests fail at places its digits decide, and a
// branch after each would be mispredicted there. The digits are tested as two words, the
// characters that are not digits first set to '0' in them: [sd.ddddd] and [ddddEsdd].
template <typename... Tests>
bool AllOf(Tests... tests) {
  return (static_cast<unsigned>(tests) & ...) != 0;
}

[[gnu::always_inline]] inline bool IsDefaultForm(const char* at) {
  const std::uint64_t head = LoadEight(at);
  const std::uint64_t tail = LoadEight(at + 8);
  constexpr std::uint64_t kHeadOthers = 0x0000'0000'00FF'00FFu;  // the sign and the '.'
  constexpr std::uint64_t kTailOthers = 0x0000'FFFF'0000'0000u;  // the 'E' and its sign
  return AllOf(AreEightDigits((head & ~kHeadOthers) | (0x30 * kEveryByte & kHeadOthers)),
               AreEightDigits((tail & ~kTailOthers) | (0x30 * kEveryByte & kTailOthers)),
               (head & 0xFF'0000u) == std::uint64_t{'.'} << 16,
               ((tail >> 32) & 0xFF) == std::uint64_t{'E'},
               IsOneOf(static_cast<char>(head & 0xFF), CharacterSet(" -")),
               IsOneOf(static_cast<char>((tail >> 40) & 0xFF), CharacterSet("+-")));
}

[[gnu::always_inline]] inline Outcome ReadDefaultForm(std::string_view text) {
  Scanned s;
  s.w =
      (DigitOf(text[1]) * std::uint64_t{100'000'000} + EightDigitsValue(LoadEight(&text[3]))) * 10 +
      DigitOf(text[11]);
  const int exponent = static_cast<int>(DigitOf(text[14]) * 10 + DigitOf(text[15]));
  s.q = Negated(exponent, text[13] == '-') - 9;
  s.digits = text.data() + 1;
  s.digits_end = text.data() + 12;
  s.separator_at = text.data() + 2;
  s.all_digits_exponent = s.q;
  return Finish(s, text[0] == '-', 16, {16, ReadError::BadCharacter});
}

// The non-finite values right-aligned in 16 characters: 12 blanks and "+Inf" or "-Inf", or 13
// blanks and "Nan". Returns the first position that does not fit, or 16.
std::size_t PaddedWordMismatch(std::string_view text, std::uint32_t& bits) {
  std::size_t i = 0;
  while (i < text.size() && i < 13 && text[i] == ' ') ++i;
  const std::string_view rest = text.substr(i);
  const std::string_view word = i == 12 ? (rest.substr(0, 1) == "-" ? "-Inf" : "+Inf") : "Nan";
  if (i < 12) return i;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (k >= rest.size() || rest[k] != word[k]) return i + k;
  }
  bits = word == "Nan" ? kQuietNanBits : word == "-Inf" ? kInfinityBits | kSignBit : kInfinityBits;
  return 16;
}

// Text that starts with a blank can only be a default form.
[[gnu::noinline]] Outcome ReadPadded(std::string_view text) {
  if (text.size() >= 2 && text[1] == ' ') {
    std::uint32_t bits = 0;
    const std::size_t at = PaddedWordMismatch(text, bits);
    if (at < 16) return {MissingDigit(text, at), at, 0, {}};
    return {ReadError::None, 16, bits, {16, ReadError::BadCharacter}};
  }
  const std::size_t at = DefaultFormMismatch(text);
  if (at < 16) return {MissingDigit(text, at), at, 0, {}};
  return ReadDefaultForm(text);
}

// "inf", "infinity" or "nan" in any case at `at`, after the sign.
[[gnu::noinline]] Outcome ReadWord(std::string_view text, std::size_t at, bool negative) {
  const auto starts_with = [&](std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      if (Lower(text[at + k]) != word[k]) return false;
    }
    return true;
  };
  const std::uint32_t sign = negative ? kSignBit : 0;
  std::size_t end = at;
  std::uint32_t bits = 0;
  if (starts_with("infinity")) {
    end = at + 8;
    bits = kInfinityBits | sign;
  } else if (starts_with("inf")) {
    end = at + 3;
    bits = kInfinityBits | sign;
  } else if (starts_with("nan")) {
    end = at + 3;
    bits = kQuietNanBits | sign;
  } else {
    return {MissingDigit(text, at), at, 0, {}};
  }
  return {ReadError::None, end, bits, {end, ReadError::BadCharacter}};
}

// Step 1 for any number of digits: leading zeros skipped, the first 19 significant digits kept
// in w, eight at a time while all eight fit, what lies past them only noted, each integer digit
// dropped moving w's exponent one up and each fraction digit kept one down.
void ScanManyDigits(std::string_view text, std::size_t& i, char separator, Scanned& s) {
  const std::size_t size = text.size();
  int kept = 0;
  // Eight digits at once, each of them kept: only once a significant digit has begun the run
  // (so none is a leading zero) and while w has room for them.
  const auto take_eights = [&](std::int64_t exponent_step) {
    while (kept <= kMaxKeptDigits - 8 && size - i >= 8) {
      const std::uint64_t word = LoadEight(&text[i]);
      if (!AreEightDigits(word)) break;
      s.w = s.w * 100'000'000 + EightDigitsValue(word);
      s.q += exponent_step;
      kept += 8;
      i += 8;
    }
  };
  for (; i < size && text[i] == '0'; ++i) {
  }
  take_eights(0);
  for (; i < size && IsDigit(text[i]); ++i) {
    if (kept == kMaxKeptDigits) {
      s.q += static_cast<std::int64_t>(SkipDigits(text, i, s.dropped_nonzero));
      break;
    }
    const unsigned digit = DigitOf(text[i]);
    if (kept != 0 || digit != 0) {
      s.w = s.w * 10 + digit;
      ++kept;
    }
  }
  if (i < size && text[i] == separator) {
    s.separator_at = text.data() + i;
    ++i;
    if (kept == 0) {
      for (; i < size && text[i] == '0'; ++i) --s.q;
    }
    take_eights(-8);
    for (; i < size && IsDigit(text[i]); ++i) {
      if (kept == kMaxKeptDigits) {
        SkipDigits(text, i, s.dropped_nonzero);
        break;
      }
      const unsigned digit = DigitOf(text[i]);
      --s.q;
      if (kept != 0 || digit != 0) {
        s.w = s.w * 10 + digit;
        ++kept;
      }
    }
  }
}

// The exponent at `i`, after a number's digits: 'E' or 'e', an optional sign and at least one
// digit. Without a digit there is none, and the number ends before its 'E'.
struct Exponent {
  std::int64_t value;
  std::size_t end;  // of the number
  Stop stop;
};

[[gnu::always_inline]] inline Exponent ReadExponent(std::string_view text, std::size_t i) {
  const std::size_t size = text.size();
  if (i >= size || Lower(text[i]) != 'e') return {0, i, {i, ReadError::BadCharacter}};
  std::size_t k = i + 1;
  bool negative = false;
  if (k < size) {
    negative = text[k] == '-';
    k += IsOneOf(text[k], CharacterSet("+-")) ? 1u : 0u;
  }
  const std::size_t begin = k;
  std::int64_t value = 0;
  // Most exponents have one or two digits: two without a loop, and the loop for any more.
  if (size - k >= 2 && IsDigit(text[k]) && IsDigit(text[k + 1])) {
    value = DigitOf(text[k]) * 10 + DigitOf(text[k + 1]);
    k += 2;
  }
  for (; k < size && IsDigit(text[k]); ++k) {
    if (value < kExponentCap) value = value * 10 + DigitOf(text[k]);
  }
  if (k == begin) return {0, i, {k, MissingDigit(text, k)}};
  return {Negated(value, negative), k, {k, ReadError::BadCharacter}};
}

// Steps 1 to 3 for a number of more than 19 digits from `i` on, after its sign.
[[gnu::noinline]] Outcome ReadLongDecimal(std::string_view text, std::size_t i, char separator,
                                          bool negative) {
  Scanned s;
  s.digits = text.data() + i;
  ScanManyDigits(text, i, separator, s);
  s.digits_end = text.data() + i;
  const std::int64_t fraction_digits =
      s.separator_at == nullptr ? 0 : s.digits_end - (s.separator_at + 1);
  const Exponent exponent = ReadExponent(text, i);
  s.q += exponent.value;
  s.all_digits_exponent = exponent.value - fraction_digits;
  return Finish(s, negative, exponent.end, exponent.stop);
}

// Steps 1 to 3 for a number of at most 19 digits from `at` on, after its sign: the common case,
// read in one pass with nothing kept but w and the places of its parts. Else false, and the
// caller reads the number the general way.
[[gnu::always_inline]] inline bool ReadShortDecimal(std::string_view text, std::size_t at,
                                                    char separator, bool negative,
                                                    Outcome& outcome) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* p = begin + at;
  const char* const digits = p;
  // One digit past the most there can be, with the separator, so that a long number is found
  // long without reading all of it.
  const char* const bound = digits + std::min<std::size_t>(text.size() - at, kMaxKeptDigits + 2);
  std::uint64_t w = 0;
  // Eight digits at once where there are eight, then one at a time: most numbers have fewer
  // than 17 on either side of the separator.
  const auto take = [&] {
    if (end - p >= 8) {
      const std::uint64_t word = LoadEight(p);
      if (AreEightDigits(word)) {
        w = w * 100'000'000 + EightDigitsValue(word);
        p += 8;
      }
    }
    for (; p < bound && IsDigit(*p); ++p) w = w * 10 + DigitOf(*p);
  };
  // One digit before the separator, as in most general forms ("1.5E-7", "0.25"), without
  // trying for eight first.
  if (end - p >= 2 && IsDigit(p[0]) && p[1] == separator) {
    w = DigitOf(*p++);
  } else {
    take();
  }
  const char* separator_at = nullptr;
  const char* fraction = p;
  if (p < bound && *p == separator) {
    separator_at = p;
    fraction = ++p;
    take();  // the fraction's digits follow the integer's in w
  }
  const auto fraction_digits = static_cast<std::int64_t>(p - fraction);
  const std::int64_t all_digits = (p - digits) - (separator_at != nullptr ? 1 : 0);
  if (all_digits > kMaxKeptDigits) [[unlikely]]
    return false;
  if (all_digits == 0) {
    const auto i = static_cast<std::size_t>(p - begin);
    outcome = {MissingDigit(text, i), i, 0, {}};
    return true;
  }

  const Exponent exponent = ReadExponent(text, static_cast<std::size_t>(p - begin));
  Scanned s;
  s.w = w;
  s.q = exponent.value - fraction_digits;
  s.digits = digits;
  s.digits_end = p;
  s.separator_at = separator_at;
  s.all_digits_exponent = s.q;
  outcome = Finish(s, negative, exponent.end, exponent.stop);
  return true;
}

// Step 1 for decimal text with `separator`, and the steps after it.
[[gnu::always_inline]] inline Outcome ReadDecimal(std::string_view text, char separator) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  bool negative = false;
  if (size != 0) {
    negative = text[0] == '-';
    i = Opaque(IsOneOf(text[0], CharacterSet("+-")) ? std::size_t{1} : 0);
  }
  if (i < size && !IsDigit(text[i]) && text[i] != separator) return ReadWord(text, i, negative);
  Outcome outcome;
  if (ReadShortDecimal(text, i, separator, negative, outcome)) [[likely]]
    return outcome;
  return ReadLongDecimal(text, i, separator, negative);
}

// In each caller, so that its outcome is not passed through memory.
[[gnu::always_inline]] inline Outcome Read(std::string_view text, char separator) {
  // The default form, with '.' whatever the separator. A negative one is decimal text too when
  // the separator is '.', and the same value, unless more exponent digits follow. Its length
  // is tested first, by a branch that is mispredicted only where lengths vary about 16 (the
  // general form's do): that costs less there than the form's test of every text would. Its
  // sign and the separator are looked at only where a digit follows its 16 characters, so that
  // no branch on the sign, which follows the value, comes in the way of a form read alone.
  const bool more_digits = text.size() > 16 && IsDigit(text[16]);
  if (text.size() >= 16 &&
      AllOf(IsDefaultForm(text.data()), !more_digits || text[0] == ' ' || separator != '.')) {
    return ReadDefaultForm(text);
  }
  if (!text.empty() && text[0] == ' ') return ReadPadded(text);
  return ReadDecimal(text, separator);
}

ReadResult Take(const Outcome& outcome, Single& value) {
  if (outcome.error == ReadError::None) value = std::bit_cast<Single>(outcome.bits);
  return {outcome.position, outcome.error};
}

}  // namespace

std::string_view ReadErrorName(ReadError error) noexcept {
  switch (error) {
    case ReadError::None:
      return "";
    case ReadError::NoDigits:
      return "no digits";
    case ReadError::BadCharacter:
      return "bad character";
    case ReadError::OutOfRange:
      return "out of range";
  }
  return "";
}

ReadResult StrToFloat_prefix(std::string_view text, Single& value,
                             const TFormatSettings& settings) noexcept {
  return Take(Read(text, settings.DecimalSeparator), value);
}

ReadResult StrToFloat_prefix(std::string_view text, Single& value) noexcept {
  return StrToFloat_prefix(text, value, DefaultFormatSettings);
}

ReadResult TryStrToFloat(std::string_view text, Single& value,
                         const TFormatSettings& settings) noexcept {
  Outcome outcome = Read(text, settings.DecimalSeparator);
  const bool syntax_error =
      outcome.error == ReadError::NoDigits || outcome.error == ReadError::BadCharacter;
  // Something left over is the first thing wrong, before a value out of range.
  if (!syntax_error && outcome.position != text.size()) {
    return {outcome.stop.position, outcome.stop.error};
  }
  return Take(outcome, value);
}

ReadResult TryStrToFloat(std::string_view text, Single& value) noexcept {
  return TryStrToFloat(text, value, DefaultFormatSettings);
}

}  // namespace realtext
