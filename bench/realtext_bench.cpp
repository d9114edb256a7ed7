// SPDX-License-Identifier: MIT
// Times both text forms of realtext, one value at a time and in bulk on each path the processor
// has, next to the C++ and C library conversions, {fmt} and double-conversion, on the same
// fixed inputs, after checking that all of them give the same ten digits, sign and exponent for
// every input. The ratios the goals are stated in are printed at the end, from the run's own
// median CPU times, with whether each goal is met.
//
//   realtext-bench [Google Benchmark flags]
//   realtext-bench --pass ROUTINE/SET   one pass of one routine over one set, untimed (for
//                                       counting its instructions under callgrind)
//
// Exits 1, before timing anything, if any two routines disagree on an input.

#include <benchmark/benchmark.h>
#include <double-conversion/double-conversion.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtext/writers.h"

namespace {

using realtext::Single;

constexpr std::uint32_t kSignBit = 0x8000'0000u;
constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;

// Enough values (4 MiB of them, 16 MiB of default-form text) that no branch predictor learns
// the sequence: a set of a few thousand replayed on every iteration is learnt, and flatters the
// conversions whose branches depend on the value.
constexpr std::size_t kSetSize = std::size_t{1} << 20;
// The hard cases are costly to find: this many distinct ones, drawn at random into a set of
// kSetSize.
constexpr std::size_t kHardDistinct = 4096;

// ---------------------------------------------------------------------------------------------
// Inputs

// A fixed generator, so every run and every machine times the same values.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15u);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9u;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBu;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }
  // Uniform in [0, 1).
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1p-53; }

 private:
  std::uint64_t state_;
};

Single FromBits(std::uint32_t bits) { return std::bit_cast<Single>(bits); }
std::uint32_t Bits(Single value) { return std::bit_cast<std::uint32_t>(value); }

bool IsFinite(std::uint32_t bits) { return (bits & kExponentMask) != kExponentMask; }

std::uint64_t PowerOf(std::uint64_t base, int exponent) {
  std::uint64_t result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

// The ten digits, decimal exponent and sign a value rounds to; the common ground of every
// routine's layout.
struct Rounded {
  bool negative = false;
  std::array<char, 10> digits{};
  int exponent = 0;
  friend bool operator==(const Rounded&, const Rounded&) = default;
};

// Digits of the exact value of `value` rounded to `precision` + 1 significant digits, as
// "d.ddd...e+XX" from to_chars; used only to pick inputs, never as the answer.
std::string Scientific(Single value, int precision) {
  char text[64];
  const auto result = std::to_chars(std::begin(text), std::end(text), static_cast<double>(value),
                                    std::chars_format::scientific, precision);
  return std::string(text, result.ptr);
}

// (a) Every finite pattern equally likely: mostly huge and tiny magnitudes, all ten digits used.
std::vector<Single> RandomPatterns() {
  SplitMix64 random(1);
  std::vector<Single> values;
  while (values.size() < kSetSize) {
    const auto bits = static_cast<std::uint32_t>(random.Next());
    if (IsFinite(bits)) values.push_back(FromBits(bits));
  }
  return values;
}

// (b) What a program shows: half log-uniform between 1e-5 and 1e10, half decimals of one to nine
// significant digits (12, 0.5, 3.25, 1234567.8) in the same span, taken to the nearest single.
std::vector<Single> TypicalValues() {
  SplitMix64 random(2);
  std::vector<Single> values;
  while (values.size() < kSetSize / 2) {
    values.push_back(static_cast<Single>(std::pow(10.0, -5.0 + 15.0 * random.Unit())));
  }
  while (values.size() < kSetSize) {
    const int digits = 1 + static_cast<int>(random.Below(9));
    const std::uint64_t low = PowerOf(10, digits - 1);
    const std::uint64_t significand = low + random.Below(9 * low);
    const int exponent = -5 + static_cast<int>(random.Below(15));  // of the leading digit
    const double scale = std::pow(10.0, exponent - (digits - 1));
    values.push_back(static_cast<Single>(static_cast<double>(significand) * scale));
  }
  return values;
}

// The single m * 2^-k, exactly; m < 2^24 and the result normal.
Single Scaled(std::uint64_t m, int k) {
  return static_cast<Single>(std::ldexp(static_cast<double>(m), -k));
}

// Exact ties at the tenth digit: m * 2^-k with m odd has the exact expansion m * 5^k * 10^-k,
// so it ends in a 5 at the eleventh significant digit when m * 5^k has eleven digits. With
// m < 2^24 that happens for k = 4..15 only.
Single RandomTie(SplitMix64& random) {
  constexpr std::uint64_t kLow = 10'000'000'000;
  constexpr std::uint64_t kHigh = 100'000'000'000;
  constexpr std::uint64_t kSignificandEnd = std::uint64_t{1} << 24;
  const int k = 4 + static_cast<int>(random.Below(12));
  const std::uint64_t five_to_k = PowerOf(5, k);
  const std::uint64_t first = ((kLow + five_to_k - 1) / five_to_k) | 1;
  const std::uint64_t end = std::min(kSignificandEnd, (kHigh - 1) / five_to_k + 1);
  const std::uint64_t odd_count = (end - first + 1) / 2;
  return Scaled(first + 2 * random.Below(odd_count), k);
}

// Whether the ten-digit rounding of the non-negative `value` carried through at least `nines`
// trailing 9s: it was rounded up and now ends in that many 0s. Seventeen digits stand in for
// the exact expansion.
bool Carries(Single value, int nines) {
  const std::string ten = Scientific(value, 9);  // "d.ddddddddde..."
  const auto zeros_from = static_cast<std::size_t>(11 - nines);
  if (ten.find_first_not_of('0', zeros_from) != 11) return false;
  const std::string seventeen = Scientific(value, 16);
  return ten.compare(0, 11, seventeen, 0, 11) != 0;
}

// A single whose rounding carries through `nines` or more 9s. The single nearest to a decimal
// D * 10^(n-9), D ending in `nines` zeros, lies below it within half a unit of the tenth digit
// once in a few hundred draws, whatever `nines` is, so trying finds one quickly.
Single RandomCarry(SplitMix64& random, int nines) {
  const std::uint64_t step = PowerOf(10, nines);
  for (;;) {
    const std::uint64_t decimal = 1'000'000'000 + random.Below(9'000'000'000 / step) * step;
    const int exponent = -37 + static_cast<int>(random.Below(75));  // normal singles only
    const double target = static_cast<double>(decimal) * std::pow(10.0, exponent - 9);
    const auto nearest = static_cast<Single>(target);
    for (const Single candidate : {nearest, std::nextafter(nearest, 0.0f)}) {
      if (Carries(candidate, nines)) return candidate;
    }
  }
}

// The carries through all nine 9s, into a new leading digit or into the next power of ten:
// whatever single lies just below d * 10^n and still rounds up to it. There are very few.
std::vector<Single> LeadingDigitCarries() {
  std::vector<Single> found;
  for (int n = -44; n <= 38; ++n) {
    for (int d = 2; d <= 10; ++d) {
      const double target = d * std::pow(10.0, n);
      if (target > std::numeric_limits<Single>::max()) continue;
      const auto nearest = static_cast<Single>(target);
      for (const Single candidate : {nearest, std::nextafter(nearest, 0.0f)}) {
        if (Carries(candidate, 9)) found.push_back(candidate);
      }
    }
  }
  return found;
}

// (c) What is easy to get wrong: subnormals, exact ties, carries through trailing 9s (the
// carries into a new leading digit among them), and both zeros; each with both signs.
std::vector<Single> HardCases() {
  SplitMix64 random(3);
  std::vector<Single> values = {0.0f, -0.0f, FromBits(1), FromBits(kFractionMask),
                                std::numeric_limits<Single>::min()};
  for (const Single carry : LeadingDigitCarries()) values.push_back(carry);
  std::size_t round = 0;
  while (values.size() < kHardDistinct) {
    Single value = 0;
    switch (round++ % 3) {
      case 0:
        value = FromBits(1 + static_cast<std::uint32_t>(random.Below(kFractionMask)));
        break;
      case 1:
        value = RandomTie(random);
        break;
      default:
        value = RandomCarry(random, 1 + static_cast<int>(random.Below(6)));
        break;
    }
    values.push_back(random.Below(2) == 0 ? value : -value);
  }
  std::vector<Single> drawn(values.begin(), values.end());  // each at least once
  while (drawn.size() < kSetSize) drawn.push_back(values[random.Below(values.size())]);
  for (std::size_t i = drawn.size() - 1; i > 0; --i) {
    std::swap(drawn[i], drawn[random.Below(i + 1)]);
  }
  return drawn;
}

// (d) Random patterns with one in eight a special value: a zero, a subnormal, an infinity or a
// NaN (a quarter each, both signs), which the SIMD paths leave to the scalar writers.
std::vector<Single> MixedSpecials() {
  SplitMix64 random(4);
  std::vector<Single> values;
  while (values.size() < kSetSize) {
    const auto bits = static_cast<std::uint32_t>(random.Next());
    const std::uint32_t sign = bits & kSignBit;
    if (random.Below(8) != 0) {
      if (IsFinite(bits)) values.push_back(FromBits(bits));
      continue;
    }
    const std::uint32_t fraction = bits & kFractionMask;
    switch (random.Below(4)) {
      case 0:
        values.push_back(FromBits(sign));
        break;
      case 1:
        values.push_back(FromBits(sign | (fraction == 0 ? 1 : fraction)));
        break;
      case 2:
        values.push_back(FromBits(sign | kExponentMask));
        break;
      default:
        values.push_back(FromBits(sign | kExponentMask | (fraction == 0 ? 1 : fraction)));
        break;
    }
  }
  return values;
}

struct InputSet {
  const char* name;
  std::vector<Single> values;
  std::vector<double> widened;  // the same values as doubles, exactly, for the peers
};

constexpr const char* kSetNames[] = {"random", "typical", "hard", "specials"};

// One set by name, or an empty one for a name that is none.
InputSet MakeSet(std::string_view name) {
  InputSet set{nullptr, {}, {}};
  for (const char* known : kSetNames) {
    if (name == known) set.name = known;
  }
  if (name == "random") set.values = RandomPatterns();
  if (name == "typical") set.values = TypicalValues();
  if (name == "hard") set.values = HardCases();
  if (name == "specials") set.values = MixedSpecials();
  for (const Single value : set.values) set.widened.push_back(static_cast<double>(value));
  return set;
}

std::vector<InputSet>& Sets() {
  static std::vector<InputSet> sets = [] {
    std::vector<InputSet> made;
    for (const char* name : kSetNames) made.push_back(MakeSet(name));
    return made;
  }();
  return sets;
}

// ---------------------------------------------------------------------------------------------
// The routines, each writing its own natural output

constexpr std::size_t kBufferSize = 32;

std::string_view ToChars(double value, char* buffer) {
  const auto result =
      std::to_chars(buffer, buffer + kBufferSize, value, std::chars_format::scientific, 9);
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

std::string_view Snprintf(double value, char* buffer) {
  const int length = std::snprintf(buffer, kBufferSize, "%.9E", value);
  return {buffer, static_cast<std::size_t>(length)};
}

std::string_view Fmt(double value, char* buffer) {
  const char* end = fmt::format_to(buffer, "{:.9E}", value);
  return {buffer, static_cast<std::size_t>(end - buffer)};
}

// Google's double-conversion, set up to print as "%.9E" does: 'E', a '+' and at least two
// exponent digits. It rounds an exact tie away from zero, where the others go to the even digit.
const double_conversion::DoubleToStringConverter& DoubleConversion() {
  static const double_conversion::DoubleToStringConverter converter(
      double_conversion::DoubleToStringConverter::EMIT_POSITIVE_EXPONENT_SIGN, "Inf", "NaN", 'E', 0,
      0, 0, 0, 2);
  return converter;
}

std::string_view DoubleConversionText(double value, char* buffer) {
  double_conversion::StringBuilder builder(buffer, static_cast<int>(kBufferSize));
  DoubleConversion().ToExponential(value, 9, &builder);
  const int length = builder.position();
  builder.Finalize();
  return {buffer, static_cast<std::size_t>(length)};
}

// ---------------------------------------------------------------------------------------------
// Agreement

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), IsDigit); }

std::optional<int> ParseExponent(std::string_view text) {
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "[sign]d.ddddddddd" `e` "±dd", the layout of printf, {fmt} and to_chars, and of str_real after
// its sign column: `positive` is what stands for a plus sign ("" or " ").
std::optional<Rounded> ParseScientific(std::string_view text, std::string_view positive, char e) {
  Rounded r;
  if (text.starts_with('-')) {
    r.negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with(positive)) {
    text.remove_prefix(positive.size());
  } else {
    return std::nullopt;
  }
  if (text.size() != 15 || text[1] != '.' || text[11] != e) return std::nullopt;
  if (!IsDigit(text[0]) || !AllDigits(text.substr(2, 9))) return std::nullopt;
  if ((text[12] != '+' && text[12] != '-') || !AllDigits(text.substr(13))) return std::nullopt;
  r.digits[0] = text[0];
  std::copy_n(text.begin() + 2, 9, r.digits.begin() + 1);
  const int magnitude = (text[13] - '0') * 10 + (text[14] - '0');
  r.exponent = text[12] == '-' ? -magnitude : magnitude;
  return r;
}

// Fills `r` with the significant digits in `digits`, padded with zeros to ten; more than ten,
// or trailing zeros, are not the general form's.
bool TakeSignificant(std::string_view digits, Rounded& r) {
  if (digits.empty() || digits.size() > 10) return false;
  r.digits.fill('0');
  std::copy(digits.begin(), digits.end(), r.digits.begin());
  return true;
}

// The general form: "[-]digits[.digits]" for exponents -5..9, else "[-]d[.ddd]E[-]n"; no
// trailing fraction zeros, no '+', no leading exponent zeros.
std::optional<Rounded> ParseGeneral(std::string_view text) {
  Rounded r;
  if (text.starts_with('-')) {
    r.negative = true;
    text.remove_prefix(1);
  }
  const std::size_t e_at = text.find('E');
  const std::string_view mantissa = text.substr(0, e_at);
  const std::size_t point = mantissa.find('.');
  const std::string_view integer = mantissa.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);
  if (integer.empty() || !AllDigits(integer) || !AllDigits(fraction)) return std::nullopt;
  if (point != std::string_view::npos && (fraction.empty() || fraction.ends_with('0'))) {
    return std::nullopt;
  }

  if (e_at != std::string_view::npos) {
    const std::string_view exponent = text.substr(e_at + 1);
    const std::string_view magnitude = exponent.starts_with('-') ? exponent.substr(1) : exponent;
    if (magnitude.empty() || magnitude.starts_with('0') || !AllDigits(magnitude)) {
      return std::nullopt;
    }
    const std::optional<int> value = ParseExponent(exponent);
    if (!value || (*value >= -5 && *value <= 9) || integer.size() != 1 || integer == "0") {
      return std::nullopt;
    }
    r.exponent = *value;
    if (!TakeSignificant(std::string(integer) + std::string(fraction), r)) return std::nullopt;
    return r;
  }

  // Positional: the exponent is where the first significant digit stands.
  if (integer.size() > 1 && integer.starts_with('0')) return std::nullopt;
  std::string all = std::string(integer) + std::string(fraction);
  const std::size_t first = all.find_first_not_of('0');
  if (first == std::string::npos) {  // zero: "0" only
    if (text != "0") return std::nullopt;
    r.digits.fill('0');
    return r;
  }
  r.exponent = static_cast<int>(integer.size()) - 1 - static_cast<int>(first);
  if (r.exponent < -5 || r.exponent > 9) return std::nullopt;
  // An integer's own trailing zeros are digits of the ten, so they may stay.
  if (!TakeSignificant(std::string_view(all).substr(first), r)) return std::nullopt;
  return r;
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text);
  quoted.push_back('"');
  return quoted;
}

// Whether the exact value of the non-negative `value` lies halfway between two ten-digit
// decimals: 21 significant digits hold the at most 18 of any tie's exact expansion.
bool IsExactTie(Single value) {
  const std::string text = Scientific(std::fabs(value), 20);  // "d.dddddddddd5000000000e..."
  return text[11] == '5' && text.find_first_not_of('0', 12) == 22;
}

// The texts of the non-finite values, in both forms.
std::string NonFiniteGeneral(std::uint32_t bits) {
  if ((bits & kFractionMask) != 0) return "Nan";
  return (bits & kSignBit) != 0 ? "-Inf" : "+Inf";
}

// The bulk writers on every path against the writers of one value, letter for letter.
bool BulkAgrees(const InputSet& set) {
  std::string expected_default;
  std::string expected_general;
  for (const Single value : set.values) {
    char buffer[kBufferSize];
    expected_default.append(buffer, realtext::str_real_to(buffer, value));
    expected_general.append(buffer, realtext::FloatToStr_to(buffer, value, {'.'}));
    expected_general.push_back('\n');
  }
  std::vector<char> out(set.values.size() * (realtext::kMaxGeneralFormLength + 1));
  bool agree = true;
  for (const realtext::BulkPath path : realtext::SupportedBulkPaths()) {
    const std::string_view name = realtext::BulkPathName(path);
    char* end = realtext::str_real_n(out.data(), set.values.data(), set.values.size(), path);
    if (std::string_view(out.data(), static_cast<std::size_t>(end - out.data())) !=
        expected_default) {
      std::fprintf(stderr, "realtext-bench: %s: str_real_n on %.*s differs from str_real_to\n",
                   set.name, static_cast<int>(name.size()), name.data());
      agree = false;
    }
    end =
        realtext::FloatToStr_n(out.data(), set.values.data(), set.values.size(), '\n', {'.'}, path);
    if (std::string_view(out.data(), static_cast<std::size_t>(end - out.data())) !=
        expected_general) {
      std::fprintf(stderr, "realtext-bench: %s: FloatToStr_n on %.*s differs from FloatToStr_to\n",
                   set.name, static_cast<int>(name.size()), name.data());
      agree = false;
    }
  }
  return agree;
}

// Compares every routine with printf on every finite input of every set, and our texts of the
// non-finite ones with their words; prints the first disagreements and returns false if there
// is any. double-conversion is held to printf's digits except on exact ties, which it rounds
// away from zero: there it must only be of the right shape.
bool RoutinesAgree() {
  constexpr int kShown = 10;
  int disagreements = 0;
  std::size_t checked = 0;
  for (const InputSet& set : Sets()) {
    if (!BulkAgrees(set)) ++disagreements;
    for (std::size_t i = 0; i < set.values.size(); ++i) {
      const Single value = set.values[i];
      const double widened = set.widened[i];
      const std::string ours = realtext::str_real(value);
      const std::string general = realtext::FloatToStr(value);
      char ours_buffer[kBufferSize];
      char general_buffer[kBufferSize];
      const std::string_view ours_written(ours_buffer, realtext::str_real_to(ours_buffer, value));
      const std::string_view general_written(
          general_buffer,
          realtext::FloatToStr_to(general_buffer, value, realtext::DefaultFormatSettings));
      ++checked;
      if (!IsFinite(Bits(value))) {
        const std::string word = NonFiniteGeneral(Bits(value));
        const std::string right_aligned = std::string(16 - word.size(), ' ') + word;
        if (ours == right_aligned && general == word && ours_written == ours &&
            general_written == general) {
          continue;
        }
        if (++disagreements <= kShown) {
          std::fprintf(stderr, "realtext-bench: %s input 0x%08X: str_real %s, FloatToStr %s\n",
                       set.name, Bits(value), Quoted(ours).c_str(), Quoted(general).c_str());
        }
        continue;
      }
      char to_chars_buffer[kBufferSize];
      char snprintf_buffer[kBufferSize];
      char fmt_buffer[kBufferSize];
      char dc_buffer[kBufferSize];
      const std::string_view to_chars_text = ToChars(widened, to_chars_buffer);
      const std::string_view snprintf_text = Snprintf(widened, snprintf_buffer);
      const std::string_view fmt_text = Fmt(widened, fmt_buffer);
      const std::string_view dc_text = DoubleConversionText(widened, dc_buffer);

      const std::optional<Rounded> expected = ParseScientific(snprintf_text, "", 'E');
      std::optional<Rounded> dc = ParseScientific(dc_text, "", 'E');
      if (dc && IsExactTie(value)) dc = expected;
      const std::pair<const char*, std::optional<Rounded>> others[] = {
          {"str_real", ours.size() == 16 ? ParseScientific(ours, " ", 'E') : std::nullopt},
          {"FloatToStr", ParseGeneral(general)},
          {"str_real_to",
           ours_written == ours ? ParseScientific(ours_written, " ", 'E') : std::nullopt},
          {"FloatToStr_to",
           general_written == general ? ParseGeneral(general_written) : std::nullopt},
          {"to_chars", ParseScientific(to_chars_text, "", 'e')},
          {"fmt", ParseScientific(fmt_text, "", 'E')},
          {"double-conversion", dc},
      };
      const bool agree =
          expected && std::all_of(std::begin(others), std::end(others),
                                  [&](const auto& o) { return o.second == expected; });
      if (agree) continue;
      if (++disagreements > kShown) continue;
      std::fprintf(stderr,
                   "realtext-bench: %s input 0x%08X: snprintf %s, str_real %s, FloatToStr %s, "
                   "to_chars %s, fmt %s, double-conversion %s",
                   set.name, Bits(value), Quoted(snprintf_text).c_str(), Quoted(ours).c_str(),
                   Quoted(general).c_str(), Quoted(to_chars_text).c_str(), Quoted(fmt_text).c_str(),
                   Quoted(dc_text).c_str());
      if (!expected) std::fprintf(stderr, " (snprintf's text is not of the expected shape)");
      for (const auto& [name, parsed] : others) {
        if (expected && parsed != expected) std::fprintf(stderr, "; %s differs", name);
      }
      std::fprintf(stderr, "\n");
    }
  }
  if (disagreements > 0) {
    std::fprintf(stderr, "realtext-bench: the routines disagree on %d of %zu inputs; not timing\n",
                 disagreements, checked);
    return false;
  }
  std::printf(
      "agreement: all 8 routines give the same digits, sign and exponent on the %zu inputs, and "
      "the bulk writers on every path the same texts as the writers\n",
      checked);
  std::fflush(stdout);  // before the benchmark library's own lines on stderr
  return true;
}

// ---------------------------------------------------------------------------------------------
// Timing

// A routine over a whole set, as a caller would run it: the ones of one value in a loop that
// writes each text into the same small buffer (or std::string), the bulk writers in one call
// into a buffer of the whole set's room. Nothing is folded or read back: what was written is
// only taken as read once the pass is over, the same for every routine, so that no conversion
// can be dropped and none pays for looking at its texts. The `harness` routine is the loop of
// one value alone, loading each value and writing nothing.
using Pass = std::function<void(const InputSet&)>;

struct Routine {
  std::string name;
  Pass pass;
};

template <typename Convert>
Pass PerValue(Convert convert) {
  return [convert](const InputSet& set) {
    char buffer[kBufferSize] = {};
    std::string text;
    for (std::size_t i = 0; i < set.values.size(); ++i) convert(set, i, buffer, text);
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(text);
  };
}

// The bulk writers' output; as large as the largest set's room, made once.
std::vector<char>& BulkBuffer() {
  static std::vector<char> buffer(kSetSize * (realtext::kMaxGeneralFormLength + 1));
  return buffer;
}

std::vector<Routine> Routines() {
  using realtext::Single;
  std::vector<Routine> routines;
  // The loop alone: each value loaded and taken as used, nothing written. What every per-value
  // figure below includes, and what it costs any caller's loop.
  routines.push_back(
      {"harness", PerValue([](const InputSet& s, std::size_t i, char*, std::string&) {
         Single value = s.values[i];
         benchmark::DoNotOptimize(value);
         return std::string_view();
       })});
  // The std::string each of ours returns is kept alive only across the fold, as a caller's
  // would be; the peers write into a buffer on the stack.
  routines.push_back(
      {"str_real", PerValue([](const InputSet& s, std::size_t i, char*, std::string& text) {
         text = realtext::str_real(s.values[i]);
         return std::string_view(text);
       })});
  routines.push_back(
      {"FloatToStr", PerValue([](const InputSet& s, std::size_t i, char*, std::string& text) {
         text = realtext::FloatToStr(s.values[i]);
         return std::string_view(text);
       })});
  // The same texts written into the caller's buffer: the conversion without the allocation.
  routines.push_back(
      {"str_real_to", PerValue([](const InputSet& s, std::size_t i, char* buffer, std::string&) {
         return std::string_view(buffer, realtext::str_real_to(buffer, s.values[i]));
       })});
  routines.push_back(
      {"FloatToStr_to", PerValue([](const InputSet& s, std::size_t i, char* buffer, std::string&) {
         return std::string_view(
             buffer, realtext::FloatToStr_to(buffer, s.values[i], realtext::DefaultFormatSettings));
       })});
  for (const realtext::BulkPath path : realtext::SupportedBulkPaths()) {
    const std::string suffix = std::string("/") + std::string(realtext::BulkPathName(path));
    routines.push_back({"str_real_n" + suffix, [path](const InputSet& s) {
                          char* const out = BulkBuffer().data();
                          char* const end =
                              realtext::str_real_n(out, s.values.data(), s.values.size(), path);
                          benchmark::DoNotOptimize(end);
                        }});
    routines.push_back({"FloatToStr_n" + suffix, [path](const InputSet& s) {
                          char* const out = BulkBuffer().data();
                          char* const end =
                              realtext::FloatToStr_n(out, s.values.data(), s.values.size(), '\n',
                                                     realtext::DefaultFormatSettings, path);
                          benchmark::DoNotOptimize(end);
                        }});
  }
  // The store limit: the default forms' 16 bytes a value, the set's room (16 MiB), stored by
  // memset and nothing else, which no writer of them can beat.
  routines.push_back({"store_limit", [](const InputSet& s) {
                        char* const out = BulkBuffer().data();
                        std::memset(out, ' ', s.values.size() * realtext::kDefaultFormLength);
                        benchmark::DoNotOptimize(out);
                      }});
  routines.push_back(
      {"to_chars", PerValue([](const InputSet& s, std::size_t i, char* buffer, std::string&) {
         return ToChars(s.widened[i], buffer);
       })});
  routines.push_back(
      {"snprintf", PerValue([](const InputSet& s, std::size_t i, char* buffer, std::string&) {
         return Snprintf(s.widened[i], buffer);
       })});
  routines.push_back({"fmt", PerValue([](const InputSet& s, std::size_t i, char* buffer,
                                         std::string&) { return Fmt(s.widened[i], buffer); })});
  routines.push_back({"double-conversion",
                      PerValue([](const InputSet& s, std::size_t i, char* buffer, std::string&) {
                        return DoubleConversionText(s.widened[i], buffer);
                      })});
  return routines;
}

// One untimed pass, out of line so that callgrind can count it alone
// (--toggle-collect='*OnePass*').
[[gnu::noinline]] void OnePass(const Routine& routine, const InputSet& set) {
  routine.pass(set);
  benchmark::ClobberMemory();
}

void RegisterAll(const std::vector<Routine>& routines) {
  for (const InputSet& set : Sets()) {
    for (const Routine& routine : routines) {
      benchmark::RegisterBenchmark(
          (routine.name + "/" + set.name).c_str(), [&routine, &set](benchmark::State& state) {
            for (auto _ : state) {
              routine.pass(set);
              benchmark::ClobberMemory();
            }
            state.SetItemsProcessed(state.iterations() *
                                    static_cast<std::int64_t>(set.values.size()));
          });
    }
  }
}

// The usual console table, then the ns per value of each routine and the goals' ratios from the
// median CPU time of each benchmark (or the median of its runs when no aggregates were asked
// for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<std::string> routines)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular),
        routines_(std::move(routines)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      Times& times = times_[run.run_name.function_name];
      times.unit = run.time_unit;
      repetitions_ = std::max(repetitions_, run.repetitions);
      const double cpu = run.GetAdjustedCPUTime();
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") times.median = cpu;
      } else {
        times.runs.push_back(cpu);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nper value, ns, median CPU time of %s:\n", Repetitions().c_str());
    for (const std::string& routine : routines_) {
      std::printf("  %-20s", routine.c_str());
      for (const InputSet& set : Sets()) {
        const std::optional<double> ns = NanosecondsPerValue(routine, set);
        if (ns) std::printf("  %s %.2f", set.name, *ns);
      }
      std::printf("\n");
    }
    std::printf("\ngoals (time of the first / time of the second):\n");
    // The general form's time against the default form's is kept from growing.
    for (const char* set : {"random", "typical", "hard", "specials"}) {
      Goal("FloatToStr_to", "str_real_to", set, 1.3, false);
    }
    // The bulk goals are set on random patterns; the specials set, one value in eight left to the
    // scalar writers, is shown beside them without one.
    for (const char* set : {"random", "specials"}) {
      const bool has_goal = std::string_view(set) == "random";
      Goal("str_real_to", "str_real_n/avx2", set, has_goal ? 3.5 : 0, true);
      Goal("str_real_to", "str_real_n/avx512", set, has_goal ? 6 : 0, true);
      Goal("FloatToStr_to", "FloatToStr_n/avx2", set, has_goal ? 3.5 : 0, true);
      Goal("FloatToStr_to", "FloatToStr_n/avx512", set, has_goal ? 5 : 0, true);
    }
    // How far each bulk kernel is from storing its bytes and nothing else.
    std::printf("\nagainst the store limit (time of the first / time of the second):\n");
    for (const char* routine :
         {"str_real_n/avx2", "str_real_n/avx512", "FloatToStr_n/avx2", "FloatToStr_n/avx512"}) {
      Goal(routine, "store_limit", "random", 0, true);
    }
    std::printf("\nother ratios:\n");
    for (const char* set : {"random", "typical", "hard", "specials"}) {
      Goal("FloatToStr", "str_real", set, 0, true);
      Goal("to_chars", "str_real_to", set, 0, true);
      Goal("double-conversion", "str_real_to", set, 0, true);
      Goal("fmt", "str_real_to", set, 0, true);
      Goal("snprintf", "str_real_to", set, 0, true);
      Goal("str_real", "str_real_to", set, 0, true);
    }
  }

 private:
  struct Times {
    benchmark::TimeUnit unit = benchmark::kNanosecond;
    std::optional<double> median;
    std::vector<double> runs;
  };

  std::string Repetitions() const {
    return std::to_string(repetitions_) + (repetitions_ == 1 ? " repetition" : " repetitions");
  }

  std::optional<double> Median(const std::string& name) const {
    const auto found = times_.find(name);
    if (found == times_.end()) return std::nullopt;
    const Times& times = found->second;
    double time = 0;
    if (times.median) {
      time = *times.median;
    } else if (!times.runs.empty()) {
      std::vector<double> sorted = times.runs;
      std::sort(sorted.begin(), sorted.end());
      const std::size_t middle = sorted.size() / 2;
      time = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    } else {
      return std::nullopt;
    }
    return time / benchmark::GetTimeUnitMultiplier(times.unit);  // in seconds
  }

  std::optional<double> NanosecondsPerValue(const std::string& routine, const InputSet& set) const {
    const std::optional<double> seconds = Median(routine + "/" + set.name);
    if (!seconds) return std::nullopt;
    return *seconds * 1e9 / static_cast<double>(set.values.size());
  }

  // The ratio of two median times, and against `goal` (none when 0) whether it is met: at least
  // the goal when `at_least`, else at most.
  void Goal(const std::string& slower, const std::string& faster, const std::string& set,
            double goal, bool at_least) const {
    const std::optional<double> a = Median(slower + "/" + set);
    const std::optional<double> b = Median(faster + "/" + set);
    if (!a || !b || *b <= 0) return;  // filtered out of this run, or a path this machine lacks
    const double ratio = *a / *b;
    std::printf("  %-17s / %-18s on %-8s  %6.2f", slower.c_str(), faster.c_str(), set.c_str(),
                ratio);
    if (goal > 0) {
      const bool met = at_least ? ratio >= goal : ratio <= goal;
      std::printf("  [%s %.1f: %s]", at_least ? ">=" : "<=", goal, met ? "met" : "missed");
    }
    std::printf("\n");
  }

  std::vector<std::string> routines_;
  std::map<std::string, Times> times_;
  std::int64_t repetitions_ = 1;
};

// --pass ROUTINE/SET: the one pass, and its checksum on stdout.
int RunOnePass(const std::string& which, const std::vector<Routine>& routines) {
  const std::size_t slash = which.rfind('/');
  const std::string routine_name = which.substr(0, slash);
  const std::string set_name = slash == std::string::npos ? "" : which.substr(slash + 1);
  for (const Routine& routine : routines) {
    if (routine.name != routine_name) continue;
    const InputSet set = MakeSet(set_name);
    if (set.name == nullptr) break;
    BulkBuffer();  // made (and zeroed) before the counted pass
    OnePass(routine, set);
    std::printf("%s: one pass over %zu values\n", which.c_str(), set.values.size());
    return 0;
  }
  // A bulk path this processor (or valgrind's view of it) lacks is not among the routines.
  std::fprintf(stderr, "realtext-bench: no routine and set \"%s\" here\n", which.c_str());
  return 2;
}

}  // namespace

// An exception from the set-up, the timing or the report ends the run as a failure with its
// message rather than as an abort.
int main(int argc, char** argv) try {
  // Ours before the benchmark library reads the rest.
  std::string pass;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--pass" && i + 1 < argc) {
      pass = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  const std::vector<Routine> routines = Routines();
  if (!pass.empty()) return RunOnePass(pass, routines);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (!RoutinesAgree()) return 1;
  RegisterAll(routines);
  std::vector<std::string> names;
  names.reserve(routines.size());
  for (const Routine& routine : routines) names.push_back(routine.name);
  RatioReporter reporter(names);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "realtext-bench: %s\n", e.what());
  return 1;
}
