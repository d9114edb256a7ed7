// SPDX-License-Identifier: MIT
// Times both text forms of realtext next to the C++ and C library conversions and {fmt}, on
// the same fixed inputs, after checking that all of them give the same ten digits, sign and
// exponent for every input. The ratios the goals are stated in are printed at the end, from
// the run's own median CPU times.
//
//   realtext-bench [Google Benchmark flags]
//
// Exits 1, before timing anything, if any two routines disagree on an input.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "realtext/writers.h"

namespace {

using realtext::Single;

constexpr std::uint32_t kExponentMask = 0x7F80'0000u;
constexpr std::uint32_t kFractionMask = 0x007F'FFFFu;

// Enough values that branch predictors cannot learn the sequence, few enough (16 KiB) that the
// inputs stay in the first-level cache and the conversions are what is timed.
constexpr std::size_t kSetSize = 4096;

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
  while (values.size() < kSetSize) {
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
  return values;
}

struct InputSet {
  const char* name;
  std::vector<Single> values;
  std::vector<double> widened;  // the same values as doubles, exactly, for the peers
};

std::vector<InputSet>& Sets() {
  static std::vector<InputSet> sets = [] {
    std::vector<InputSet> made;
    made.push_back({"random", RandomPatterns(), {}});
    made.push_back({"typical", TypicalValues(), {}});
    made.push_back({"hard", HardCases(), {}});
    for (InputSet& set : made) {
      for (const Single value : set.values) set.widened.push_back(static_cast<double>(value));
    }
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

// Compares every routine with printf on every input of every set; prints the first
// disagreements and returns false if there is any.
bool RoutinesAgree() {
  constexpr int kShown = 10;
  int disagreements = 0;
  std::size_t checked = 0;
  for (const InputSet& set : Sets()) {
    for (std::size_t i = 0; i < set.values.size(); ++i) {
      const Single value = set.values[i];
      const double widened = set.widened[i];
      char to_chars_buffer[kBufferSize];
      char snprintf_buffer[kBufferSize];
      char fmt_buffer[kBufferSize];
      const std::string ours = realtext::str_real(value);
      const std::string general = realtext::FloatToStr(value);
      char ours_buffer[kBufferSize];
      char general_buffer[kBufferSize];
      const std::string_view ours_written(ours_buffer, realtext::str_real_to(ours_buffer, value));
      const std::string_view general_written(
          general_buffer,
          realtext::FloatToStr_to(general_buffer, value, realtext::DefaultFormatSettings));
      const std::string_view to_chars_text = ToChars(widened, to_chars_buffer);
      const std::string_view snprintf_text = Snprintf(widened, snprintf_buffer);
      const std::string_view fmt_text = Fmt(widened, fmt_buffer);

      const std::optional<Rounded> expected = ParseScientific(snprintf_text, "", 'E');
      const std::pair<const char*, std::optional<Rounded>> others[] = {
          {"str_real", ours.size() == 16 ? ParseScientific(ours, " ", 'E') : std::nullopt},
          {"FloatToStr", ParseGeneral(general)},
          {"str_real_to",
           ours_written == ours ? ParseScientific(ours_written, " ", 'E') : std::nullopt},
          {"FloatToStr_to",
           general_written == general ? ParseGeneral(general_written) : std::nullopt},
          {"to_chars", ParseScientific(to_chars_text, "", 'e')},
          {"fmt", ParseScientific(fmt_text, "", 'E')},
      };
      ++checked;
      const bool agree =
          expected && std::all_of(std::begin(others), std::end(others),
                                  [&](const auto& o) { return o.second == expected; });
      if (agree) continue;
      if (++disagreements > kShown) continue;
      std::fprintf(stderr,
                   "realtext-bench: %s input 0x%08X: snprintf %s, str_real %s, FloatToStr %s, "
                   "to_chars %s, fmt %s",
                   set.name, Bits(value), Quoted(snprintf_text).c_str(), Quoted(ours).c_str(),
                   Quoted(general).c_str(), Quoted(to_chars_text).c_str(),
                   Quoted(fmt_text).c_str());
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
      "agreement: all 7 routines give the same digits, sign and exponent on the %zu inputs\n",
      checked);
  std::fflush(stdout);  // before the benchmark library's own lines on stderr
  return true;
}

// ---------------------------------------------------------------------------------------------
// Timing

// Folds a text into the running checksum: its length and three of its bytes, the same for every
// routine, so no conversion can be dropped and the folding costs each routine alike.
std::uint64_t Fold(std::uint64_t sum, std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]));
  };
  const std::uint64_t bytes = byte(0) | byte(text.size() / 2) << 8 | byte(text.size() - 1) << 16;
  return ((sum ^ text.size()) * 0x100'0000'01B3u) ^ bytes;
}

template <typename Convert>
void TimeConversions(benchmark::State& state, const InputSet& set, Convert convert) {
  std::uint64_t sum = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < set.values.size(); ++i) sum = Fold(sum, convert(set, i));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.values.size()));
}

// The routines, in the order the results and the ratios name them.
void RegisterAll() {
  for (const InputSet& set : Sets()) {
    const std::string suffix = std::string("/") + set.name;
    // The std::string each of ours returns is kept alive only across the fold, as a caller's
    // would be; the peers write into a buffer on the stack.
    benchmark::RegisterBenchmark(("str_real" + suffix).c_str(), [&set](benchmark::State& state) {
      std::string text;
      TimeConversions(state, set, [&text](const InputSet& s, std::size_t i) {
        text = realtext::str_real(s.values[i]);
        return std::string_view(text);
      });
    });
    benchmark::RegisterBenchmark(("FloatToStr" + suffix).c_str(), [&set](benchmark::State& state) {
      std::string text;
      TimeConversions(state, set, [&text](const InputSet& s, std::size_t i) {
        text = realtext::FloatToStr(s.values[i]);
        return std::string_view(text);
      });
    });
    // The same texts written into the caller's buffer: the conversion without the allocation.
    benchmark::RegisterBenchmark(("str_real_to" + suffix).c_str(), [&set](benchmark::State& state) {
      char buffer[kBufferSize];
      TimeConversions(state, set, [&buffer](const InputSet& s, std::size_t i) {
        return std::string_view(buffer, realtext::str_real_to(buffer, s.values[i]));
      });
    });
    benchmark::RegisterBenchmark(("FloatToStr_to" + suffix).c_str(), [&set](
                                                                         benchmark::State& state) {
      char buffer[kBufferSize];
      TimeConversions(state, set, [&buffer](const InputSet& s, std::size_t i) {
        return std::string_view(
            buffer, realtext::FloatToStr_to(buffer, s.values[i], realtext::DefaultFormatSettings));
      });
    });
    benchmark::RegisterBenchmark(("to_chars" + suffix).c_str(), [&set](benchmark::State& state) {
      char buffer[kBufferSize];
      TimeConversions(state, set, [&buffer](const InputSet& s, std::size_t i) {
        return ToChars(s.widened[i], buffer);
      });
    });
    benchmark::RegisterBenchmark(("snprintf" + suffix).c_str(), [&set](benchmark::State& state) {
      char buffer[kBufferSize];
      TimeConversions(state, set, [&buffer](const InputSet& s, std::size_t i) {
        return Snprintf(s.widened[i], buffer);
      });
    });
    benchmark::RegisterBenchmark(("fmt" + suffix).c_str(), [&set](benchmark::State& state) {
      char buffer[kBufferSize];
      TimeConversions(state, set, [&buffer](const InputSet& s, std::size_t i) {
        return Fmt(s.widened[i], buffer);
      });
    });
  }
}

// The usual console table, then the ratios of the goals from the median CPU time of each
// benchmark (or the median of its runs when no aggregates were asked for).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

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
    std::printf("\nper value, median CPU time of %s:\n", Repetitions().c_str());
    for (const InputSet& set : Sets()) {
      std::printf("  %-8s", set.name);
      for (const char* routine : {"str_real", "FloatToStr", "str_real_to", "FloatToStr_to",
                                  "to_chars", "snprintf", "fmt"}) {
        const std::optional<double> ns = NanosecondsPerValue(routine, set);
        if (ns) std::printf("  %s %.1f ns", routine, *ns);
      }
      std::printf("\n");
    }
    std::printf("\nratios (time of the first / time of the second; goal in brackets):\n");
    GoalRatios("str_real", "FloatToStr");
    for (const char* set : {"random", "typical", "hard"}) Ratio("fmt", "str_real", set, "none");
    Ratio("to_chars", "str_real", "hard", "none");
    std::printf("\nthe same without a string per value (str_real_to, FloatToStr_to):\n");
    GoalRatios("str_real_to", "FloatToStr_to");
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

  std::optional<double> NanosecondsPerValue(const char* routine, const InputSet& set) const {
    const std::optional<double> seconds = Median(std::string(routine) + "/" + set.name);
    if (!seconds) return std::nullopt;
    return *seconds * 1e9 / static_cast<double>(set.values.size());
  }

  // The goals' ratios for one pair of our routines, the default form's and the general form's.
  void GoalRatios(const char* default_form, const char* general_form) const {
    Ratio("to_chars", default_form, "random", ">= 8");
    Ratio("snprintf", default_form, "random", ">= 35");
    Ratio("to_chars", default_form, "typical", ">= 5");
    for (const char* set : {"random", "typical", "hard"})
      Ratio(general_form, default_form, set, "<= 1.3");
  }

  void Ratio(const char* slower, const char* faster, const char* set, const char* goal) const {
    const std::optional<double> a = Median(std::string(slower) + "/" + set);
    const std::optional<double> b = Median(std::string(faster) + "/" + set);
    if (!a || !b || *b <= 0) return;  // filtered out of this run
    std::printf("  %-10s / %-8s on %-7s  %6.2f  [%s]\n", slower, faster, set, *a / *b, goal);
  }

  std::map<std::string, Times> times_;
  std::int64_t repetitions_ = 1;
};

}  // namespace

// An exception from the set-up, the timing or the report ends the run as a failure with its
// message rather than as an abort.
int main(int argc, char** argv) try {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (!RoutinesAgree()) return 1;
  RegisterAll();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "realtext-bench: %s\n", e.what());
  return 1;
}
