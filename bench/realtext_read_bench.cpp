// SPDX-License-Identifier: MIT
// Times the reader next to std::from_chars (float) and strtof on the same texts, after checking
// that all three read the same bits from every one of them; then prints the ratios the reader's
// goals are stated in, from the run's own median (or only) CPU times.
//
//   realtext-read-bench [Google Benchmark flags]
//
// The sets, 2^20 texts each from fixed seeds: the default and the general form of random finite
// patterns, and random decimal strings of 1 to 20 digits; from_chars gets the default form
// without the blank a positive value starts with, which it does not read. Then single inputs of
// 10^2 to 10^5 digits, each just past a halfway point so that the exact step runs: their ns per
// digit should stay flat. Exits 1, before timing, if the routines disagree on an input.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "realtext/reader.h"
#include "realtext/writers.h"

namespace {

constexpr std::size_t kSetSize = std::size_t{1} << 20;
constexpr std::size_t kLongDigits[] = {100, 1000, 10'000, 100'000};

// The texts of a set back to back, each followed by a NUL for strtof.
struct TextSet {
  std::string name;
  std::string storage;
  std::vector<std::string_view> texts;
};

TextSet MakeSet(std::string name, const std::vector<std::string>& texts) {
  TextSet set{std::move(name), {}, {}};
  std::vector<std::size_t> starts;
  for (const std::string& text : texts) {
    starts.push_back(set.storage.size());
    set.storage += text;
    set.storage += '\0';
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    set.texts.emplace_back(set.storage.data() + starts[i], texts[i].size());
  }
  return set;
}

std::vector<std::uint32_t> RandomFinitePatterns() {
  std::mt19937_64 random(20);
  std::vector<std::uint32_t> patterns;
  while (patterns.size() < kSetSize) {
    const auto bits = static_cast<std::uint32_t>(random());
    if ((bits & 0x7F80'0000u) != 0x7F80'0000u) patterns.push_back(bits);
  }
  return patterns;
}

// An optional '-', 1 to 20 digits, a '.' among them half the time, and an exponent of -30..30
// a third of the time.
std::vector<std::string> RandomDecimals() {
  std::mt19937_64 random(21);
  std::vector<std::string> texts;
  while (texts.size() < kSetSize) {
    std::string text = random() % 2 == 0 ? "-" : "";
    const std::size_t digits = 1 + random() % 20;
    const std::size_t point = random() % 2 == 0 ? random() % (digits + 1) : digits + 1;
    for (std::size_t i = 0; i < digits; ++i) {
      if (i == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 3 == 0) {
      text += 'e';
      text += std::to_string(static_cast<int>(random() % 61) - 30);
    }
    texts.push_back(text);
  }
  return texts;
}

std::vector<TextSet>& Sets() {
  static std::vector<TextSet> sets = [] {
    const std::vector<std::uint32_t> patterns = RandomFinitePatterns();
    std::vector<std::string> defaults;
    std::vector<std::string> unpadded;
    std::vector<std::string> generals;
    for (const std::uint32_t bits : patterns) {
      defaults.push_back(realtext::str_real_bits(bits));
      unpadded.push_back(defaults.back()[0] == ' ' ? defaults.back().substr(1) : defaults.back());
      generals.push_back(realtext::FloatToStr_bits(bits, realtext::TFormatSettings{'.'}));
    }
    std::vector<TextSet> made;
    made.push_back(MakeSet("default", defaults));
    made.push_back(MakeSet("default-unpadded", unpadded));
    made.push_back(MakeSet("general", generals));
    made.push_back(MakeSet("decimal20", RandomDecimals()));
    // 1 + 2^-24 halfway between 1 and the next single, zeros, and a final 1 that rounds it up.
    for (const std::size_t digits : kLongDigits) {
      const std::string head = "1.000000059604644775390625";
      std::string text = head;
      text.append(digits - (head.size() - 1) - 1, '0');
      text += '1';
      made.push_back(MakeSet("long" + std::to_string(digits), {text}));
    }
    return made;
  }();
  return sets;
}

// Each routine reads a text and gives its bits, or a pattern of its own for a refusal or a
// value out of range.
constexpr std::uint32_t kNotRead = 0xFFFF'FFFFu;

std::uint32_t ReadOurs(std::string_view text) {
  realtext::Single value = 0;
  return realtext::TryStrToFloat(text, value, realtext::TFormatSettings{'.'})
             ? std::bit_cast<std::uint32_t>(value)
             : kNotRead;
}

std::uint32_t ReadFromChars(std::string_view text) {
  float value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size()
             ? std::bit_cast<std::uint32_t>(value)
             : kNotRead;
}

// strtof sets ERANGE for values that round to a subnormal too, and returns the rounded value
// there: only an infinity or a zero it returns with ERANGE is a refusal.
std::uint32_t ReadStrtof(std::string_view text) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text.data(), &end);
  if (end != text.data() + text.size()) return kNotRead;
  if (errno == ERANGE && (std::isinf(value) || value == 0)) return kNotRead;
  return std::bit_cast<std::uint32_t>(value);
}

struct Routine {
  const char* name;
  std::uint32_t (*read)(std::string_view);
};

constexpr Routine kRoutines[] = {
    {"ours", ReadOurs}, {"from_chars", ReadFromChars}, {"strtof", ReadStrtof}};

// from_chars reads the default form only without its blank; the others read it as written.
bool Times(const Routine& routine, const TextSet& set) {
  const bool from_chars = std::string_view(routine.name) == "from_chars";
  if (set.name == "default") return !from_chars;
  if (set.name == "default-unpadded") return from_chars;
  return true;
}

const TextSet& Unpadded() { return Sets()[1]; }

bool RoutinesAgree() {
  bool agree = true;
  for (const TextSet& set : Sets()) {
    for (std::size_t i = 0; i < set.texts.size(); ++i) {
      const std::uint32_t ours = ReadOurs(set.texts[i]);
      const std::string_view unpadded = set.name == "default" ? Unpadded().texts[i] : set.texts[i];
      const std::uint32_t from_chars = ReadFromChars(unpadded);
      const std::uint32_t strtof = ReadStrtof(set.texts[i]);
      if (ours == from_chars && ours == strtof) continue;
      if (agree) {
        std::fprintf(stderr,
                     "routines disagree on \"%.*s\": ours %08X, from_chars %08X, strtof %08X\n",
                     static_cast<int>(std::min<std::size_t>(set.texts[i].size(), 60)),
                     set.texts[i].data(), ours, from_chars, strtof);
      }
      agree = false;
    }
  }
  return agree;
}

void RegisterAll() {
  for (const TextSet& set : Sets()) {
    for (const Routine& routine : kRoutines) {
      if (!Times(routine, set)) continue;
      benchmark::RegisterBenchmark(
          (std::string(routine.name) + "/" + set.name).c_str(),
          [&routine, &set](benchmark::State& state) {
            std::uint32_t sum = 0;
            for (auto _ : state) {
              for (const std::string_view text : set.texts) sum += routine.read(text);
              benchmark::DoNotOptimize(sum);
            }
            std::int64_t characters = 0;
            for (const std::string_view text : set.texts) {
              characters += static_cast<std::int64_t>(text.size());
            }
            state.SetItemsProcessed(state.iterations() *
                                    static_cast<std::int64_t>(set.texts.size()));
            state.SetBytesProcessed(state.iterations() * characters);
          });
    }
  }
}

// The console table as usual, and each benchmark's median CPU time per text kept for the
// ratios.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        const std::string name = run.run_name.str();
        const TextSet* set = nullptr;
        for (const TextSet& s : Sets()) {
          if (name.size() > s.name.size() && name.ends_with("/" + s.name)) set = &s;
        }
        if (set != nullptr) {
          ns_per_text_[name] = run.GetAdjustedCPUTime() / static_cast<double>(set->texts.size());
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nns per text (CPU):\n");
    for (const auto& [name, ns] : ns_per_text_) std::printf("  %-28s %10.2f\n", name.c_str(), ns);
    const auto ratio = [&](const char* theirs, const char* ours, double goal, const char* what) {
      const auto t = ns_per_text_.find(theirs);
      const auto o = ns_per_text_.find(ours);
      if (t == ns_per_text_.end() || o == ns_per_text_.end()) return;
      const double r = t->second / o->second;
      std::printf("  %-44s %5.2fx (goal %.1fx: %s)\n", what, r, goal,
                  r >= goal ? "met" : "not met");
    };
    std::printf("\nratios, from_chars time / ours:\n");
    ratio("from_chars/default-unpadded", "ours/default", 1.5, "default form");
    ratio("from_chars/general", "ours/general", 1.5, "general form");
    ratio("from_chars/decimal20", "ours/decimal20", 1.0, "decimal strings of up to 20 digits");
    std::printf("\nlong inputs, ns per digit (ours):\n");
    for (const std::size_t digits : kLongDigits) {
      const auto o = ns_per_text_.find("ours/long" + std::to_string(digits));
      if (o != ns_per_text_.end()) {
        std::printf("  %6zu digits %8.3f\n", digits, o->second / static_cast<double>(digits));
      }
    }
  }

 private:
  std::map<std::string, double> ns_per_text_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  if (!RoutinesAgree()) return 1;
  RegisterAll();
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  recorder.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
