// Checks both text forms of realtext against the printf reference for every binary32 bit
// pattern, or for a sub-range of them, on all cores.
//
//   verify-realtext [--first X] [--count N] [--threads T]
//
// X and N take C's prefixes (0x.. hex); the default is all 2^32 patterns from 0. Exits 0 only
// if every pattern agrees, 1 on a mismatch, 2 on a bad argument.

#include <algorithm>
#include <bit>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "realtext/writers.h"
#include "reference/reference.h"

namespace {

constexpr std::uint64_t kAllPatterns = std::uint64_t{1} << 32;
// Small enough that one chunk's results stay in a core's cache, large enough that taking a
// chunk and reading the clocks cost nothing next to the conversions.
constexpr std::uint64_t kChunkSize = 1u << 14;
constexpr std::size_t kShownMismatches = 10;

struct Options {
  std::uint64_t first = 0;
  std::uint64_t count = kAllPatterns;
  unsigned threads = 0;  // 0: one per hardware thread
};

struct Mismatch {
  std::uint32_t bits;
  const char* form;
  std::string ours;
  std::string reference;
};

// Our three texts of one pattern, from the writers that str_real and FloatToStr copy into their
// strings: a string per text would make an allocation, not the conversion, most of our time.
struct OurTexts {
  std::array<char, realtext::kDefaultFormLength> default_form;
  std::array<char, realtext::kMaxGeneralFormLength> general_point;
  std::array<char, realtext::kMaxGeneralFormLength> general_comma;
  std::uint8_t point_size;
  std::uint8_t comma_size;

  std::string_view Default() const { return {default_form.data(), default_form.size()}; }
  std::string_view Point() const { return {general_point.data(), point_size}; }
  std::string_view Comma() const { return {general_comma.data(), comma_size}; }
};

std::uint8_t Length(const char* begin, const char* end) { return static_cast<std::uint8_t>(end - begin); }

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool ParseNumber(const char* text, std::uint64_t& value) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  value = parsed;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    std::uint64_t value = 0;
    if (i + 1 >= argc || !ParseNumber(argv[i + 1], value)) {
      std::fprintf(stderr, "verify-realtext: %s needs a number\n", name.c_str());
      return false;
    }
    ++i;
    if (name == "--first") {
      options.first = value;
    } else if (name == "--count") {
      options.count = value;
    } else if (name == "--threads" && value > 0 && value <= 4096) {
      options.threads = static_cast<unsigned>(value);
    } else {
      std::fprintf(stderr, "verify-realtext: unknown or bad option %s\n", name.c_str());
      return false;
    }
  }
  if (options.first >= kAllPatterns || options.count > kAllPatterns - options.first) {
    std::fprintf(stderr, "verify-realtext: the range must lie within 0..0xFFFFFFFF\n");
    return false;
  }
  return true;
}

class Verifier {
 public:
  explicit Verifier(const Options& options)
      : first_(options.first),
        count_(options.count),
        chunks_((options.count + kChunkSize - 1) / kChunkSize) {}

  void Worker() {
    std::vector<OurTexts> ours(kChunkSize);
    std::vector<Mismatch> found;
    double our_seconds = 0;
    double reference_seconds = 0;
    std::uint64_t mismatches = 0;
    for (std::uint64_t chunk = next_chunk_++; chunk < chunks_; chunk = next_chunk_++) {
      const std::uint64_t begin = first_ + chunk * kChunkSize;
      const std::uint64_t end = std::min(begin + kChunkSize, first_ + count_);
      const std::size_t size = static_cast<std::size_t>(end - begin);

      // Ours first, for the whole chunk, so its time is measured on its own.
      const double start = ThreadCpuSeconds();
      const realtext::TFormatSettings point{'.'};
      const realtext::TFormatSettings comma{','};
      for (std::size_t i = 0; i < size; ++i) {
        const auto bits = static_cast<std::uint32_t>(begin + i);
        const auto value = std::bit_cast<realtext::Single>(bits);
        OurTexts& texts = ours[i];
        realtext::str_real_to(texts.default_form.data(), value);
        char* const point_begin = texts.general_point.data();
        texts.point_size = Length(point_begin, realtext::FloatToStr_to(point_begin, value, point));
        char* const comma_begin = texts.general_comma.data();
        texts.comma_size = Length(comma_begin, realtext::FloatToStr_to(comma_begin, value, comma));
      }
      const double ours_done = ThreadCpuSeconds();

      // Then the reference and the comparison.
      for (std::size_t i = 0; i < size; ++i) {
        const auto bits = static_cast<std::uint32_t>(begin + i);
        const std::string default_form = reference::ReferenceDefault(bits);
        const std::string general_point = reference::GeneralFromDefault(default_form, '.');
        const std::string general_comma = reference::GeneralFromDefault(default_form, ',');
        const OurTexts& texts = ours[i];
        const bool agree = texts.Default() == default_form && texts.Point() == general_point &&
                           texts.Comma() == general_comma;
        if (agree) continue;
        ++mismatches;
        if (found.size() >= kShownMismatches) continue;  // later chunks hold larger patterns
        if (texts.Default() != default_form) {
          found.push_back({bits, "str_real", std::string(texts.Default()), default_form});
        } else if (texts.Point() != general_point) {
          found.push_back({bits, "FloatToStr '.'", std::string(texts.Point()), general_point});
        } else {
          found.push_back({bits, "FloatToStr ','", std::string(texts.Comma()), general_comma});
        }
      }
      const double chunk_done = ThreadCpuSeconds();
      our_seconds += ours_done - start;
      reference_seconds += chunk_done - ours_done;
      ReportProgress(++chunks_done_);
    }

    const std::lock_guard lock(mutex_);
    our_seconds_ += our_seconds;
    reference_seconds_ += reference_seconds;
    mismatches_ += mismatches;
    shown_.insert(shown_.end(), found.begin(), found.end());
  }

  // Valid once every worker has returned.
  std::uint64_t mismatches() const { return mismatches_; }
  double our_seconds() const { return our_seconds_; }
  double reference_seconds() const { return reference_seconds_; }
  std::vector<Mismatch> FirstMismatches() const {
    std::vector<Mismatch> sorted = shown_;
    std::sort(sorted.begin(), sorted.end(),
              [](const Mismatch& a, const Mismatch& b) { return a.bits < b.bits; });
    if (sorted.size() > kShownMismatches) sorted.resize(kShownMismatches);
    return sorted;
  }

 private:
  // A line on stderr at each twentieth of the run, for the long full run.
  void ReportProgress(std::uint64_t done) {
    constexpr std::uint64_t kSteps = 20;
    if (chunks_ < 4096) return;  // quick runs of a sub-range need no progress lines
    if (done * kSteps / chunks_ == (done - 1) * kSteps / chunks_) return;
    const std::lock_guard lock(mutex_);
    std::fprintf(stderr, "  %3u%% of the patterns done\n",
                 static_cast<unsigned>(done * 100 / chunks_));
  }

  const std::uint64_t first_;
  const std::uint64_t count_;
  const std::uint64_t chunks_;
  std::atomic<std::uint64_t> next_chunk_{0};
  std::atomic<std::uint64_t> chunks_done_{0};

  std::mutex mutex_;
  std::uint64_t mismatches_ = 0;
  double our_seconds_ = 0;
  double reference_seconds_ = 0;
  // Each worker's first mismatches; the overall first ones are among them, since a worker
  // takes its chunks in increasing order.
  std::vector<Mismatch> shown_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) return 2;
  unsigned threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());

  std::printf("verify-realtext: bit patterns 0x%08llX..0x%08llX (%llu) on %u threads\n",
              static_cast<unsigned long long>(options.first),
              static_cast<unsigned long long>(options.first + options.count - 1),
              static_cast<unsigned long long>(options.count), threads);
  std::fflush(stdout);

  Verifier verifier(options);
  const auto wall_start = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back([&verifier] { verifier.Worker(); });
  }
  const double wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();

  for (const Mismatch& m : verifier.FirstMismatches()) {
    std::printf("mismatch 0x%08X %s: ours \"%s\", reference \"%s\"\n", m.bits, m.form,
                m.ours.c_str(), m.reference.c_str());
  }
  const double cpu_seconds = verifier.our_seconds() + verifier.reference_seconds();
  const double our_share = cpu_seconds > 0 ? verifier.our_seconds() / cpu_seconds : 0;
  std::printf("mismatches: %llu of %llu patterns\n",
              static_cast<unsigned long long>(verifier.mismatches()),
              static_cast<unsigned long long>(options.count));
  std::printf("wall time: %.1f s\n", wall_seconds);
  std::printf("CPU time: %.1f s; ours (str_real_to + 2 x FloatToStr_to) %.1f s = %.1f%%, "
              "reference and comparison %.1f s = %.1f%%\n",
              cpu_seconds, verifier.our_seconds(), 100 * our_share, verifier.reference_seconds(),
              100 * (1 - our_share));
  return verifier.mismatches() == 0 ? 0 : 1;
}
