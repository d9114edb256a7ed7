// SPDX-License-Identifier: MIT
// Checks both text forms of realtext, from every writer and every bulk path, against the
// reference for every binary32 bit pattern, or for a sub-range of them, on every CPU the
// process may run on. `--help` lists the options and the exit statuses.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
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

#include <sched.h>

#include "realtext/reader.h"
#include "realtext/writers.h"
#include "reference/reference.h"
#include "writers_internal.h"

namespace {

constexpr std::uint64_t kAllPatterns = std::uint64_t{1} << 32;
// Small enough that one chunk's texts (about 300 KiB) stay in a core's cache, large enough that
// taking a chunk and reading the clocks cost nothing next to the conversions.
constexpr std::uint64_t kChunkSize = 1u << 12;
constexpr std::size_t kShownMismatches = 10;

constexpr unsigned kMaxThreads = 4096;

constexpr const char* kUsage =
    R"(usage: verify-realtext [--read-back] [--first X] [--count N] [--threads T]

Checks both text forms of realtext (str_real, and FloatToStr with '.' and with ',') against
a reference of exact whole-number rounding (held to std::to_chars and printf by the tests),
for binary32 bit patterns: by default all 2^32 of them. Every writer is checked: str_real_to
and FloatToStr_to against the reference, and against those FloatToStr_to as a processor
without LZCNT runs it (with '.') and the bulk writers str_real_n and FloatToStr_n on every
path this processor has.

  --read-back  check the reader instead: that TryStrToFloat reads the default form (with the
               settings' separator '.' and ',') and the general form (with '.' and ',') of
               each pattern back to the same bits, or to a NaN for a NaN
  --first X    the first bit pattern to check (default 0)
  --count N    how many patterns to check from X on, at least 1 (default: all of them up to
               0xFFFFFFFF); X + N may not pass 2^32
  --threads T  the number of threads checking, 1 to 4096 (default: one per CPU this
               process may run on, so that taskset limits it)
  -h, --help   print this help and exit

X and N are whole numbers written as in C: decimal, 0x... hexadecimal or 0... octal.

Exit status: 0 if every pattern checked agrees with the reference, 1 if any does not, 2 on a
bad command line.
)";

struct Options {
  bool read_back = false;
  std::uint64_t first = 0;
  std::uint64_t count = 0;  // 0: up to the last pattern
  unsigned threads = 0;     // 0: one per CPU the process may run on
};

struct Mismatch {
  std::uint32_t bits;
  std::string form;
  std::string ours;
  std::string reference;  // or the one-value writer's text, for a bulk writer
};

// One chunk's texts from the one-value writers that str_real and FloatToStr copy into their
// strings (a string per text would make an allocation, not the conversion, most of our time),
// each kind back to back as the bulk writers lay them out, with the end of each general text.
struct ScalarTexts {
  explicit ScalarTexts(std::size_t size)
      : defaults(size * realtext::kDefaultFormLength),
        point(size * (realtext::kMaxGeneralFormLength + 1)),
        comma(point.size()),
        point_ends(size),
        comma_ends(size) {}

  std::vector<char> defaults;
  std::vector<char> point;
  std::vector<char> comma;
  std::vector<std::size_t> point_ends;  // just past the delimiter
  std::vector<std::size_t> comma_ends;
};

constexpr char kDelimiter = '\n';

// FloatToStr_to as a processor without LZCNT runs it, laid out as FloatToStr_n lays out its
// texts. A processor that has LZCNT never takes that writer, so only this makes it checked.
char* WriteWithPortableScan(char* out, const realtext::Single* values, std::size_t count,
                            const realtext::TFormatSettings& settings) {
  for (std::size_t i = 0; i < count; ++i) {
    out = realtext::detail::FloatToStrWithPortableScan_to(out, values[i], settings);
    *out++ = kDelimiter;
  }
  return out;
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads X or N as C writes them. Only digits may start one: strtoull would also take leading
// blanks and a sign, and turn "-1" into the largest value. Returns what is wrong with the text,
// or nullptr.
const char* ParseNumber(const char* text, std::uint64_t& value) {
  constexpr const char* kNotANumber = "takes a whole number in decimal, 0x hex or 0 octal";
  if (text[0] < '0' || text[0] > '9') return kNotANumber;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 0);
  if (*end != '\0') return kNotANumber;
  if (errno == ERANGE) return "takes a number below 2^64";
  value = parsed;
  return nullptr;
}

std::string Hex(std::uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

enum class Command { kVerify, kHelp, kBadArguments };

// One line saying what is wrong, and where to read what is right.
Command Refuse(const std::string& message) {
  std::fprintf(stderr, "verify-realtext: %s (try --help)\n", message.c_str());
  return Command::kBadArguments;
}

Command ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "-h" || name == "--help") return Command::kHelp;
    if (name == "--read-back") {
      options.read_back = true;
      continue;
    }
    if (name != "--first" && name != "--count" && name != "--threads") {
      return Refuse("unknown option '" + name + "'");
    }
    if (i + 1 >= argc) return Refuse(name + " needs a value");
    const std::string text = argv[++i];
    std::uint64_t value = 0;
    if (const char* problem = ParseNumber(text.c_str(), value)) {
      return Refuse(
          std::string(name).append(" ").append(problem).append(", not '").append(text).append("'"));
    }
    if (name == "--first") {
      options.first = value;
    } else if (name == "--count") {
      if (value == 0) return Refuse("--count takes at least 1, not '" + text + "'");
      options.count = value;
    } else {
      if (value == 0 || value > kMaxThreads) {
        return Refuse("--threads takes 1 to " + std::to_string(kMaxThreads) + ", not '" + text +
                      "'");
      }
      options.threads = static_cast<unsigned>(value);
    }
  }
  if (options.first >= kAllPatterns) {
    return Refuse("--first is at most 0xFFFFFFFF, not " + Hex(options.first));
  }
  const std::uint64_t left = kAllPatterns - options.first;
  if (options.count == 0) options.count = left;
  if (options.count > left) {
    return Refuse("--count " + Hex(options.count) + " is more than the " + Hex(left) +
                  " patterns from " + Hex(options.first) + " to 0xFFFFFFFF");
  }
  return Command::kVerify;
}

// The CPUs the process may run on, which taskset and cpusets limit, rather than all the
// machine's CPUs that std::thread::hardware_concurrency counts: threads beyond them would only
// take turns. A fixed cpu_set_t holds 1024 CPUs: a larger machine's mask does not fit, and like
// any error that falls back to one thread.
unsigned UsableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  const int count = CPU_COUNT(&cpus);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

class Verifier {
 public:
  explicit Verifier(const Options& options)
      : paths_(realtext::SupportedBulkPaths()),
        read_back_(options.read_back),
        first_(options.first),
        count_(options.count),
        chunks_((options.count + kChunkSize - 1) / kChunkSize) {}

  void Worker() {
    if (read_back_) {
      ReadBackWorker();
      return;
    }
    ScalarTexts ours(kChunkSize);
    std::vector<char> bulk(kChunkSize * (realtext::kMaxGeneralFormLength + 1));
    std::vector<realtext::Single> values(kChunkSize);
    std::vector<Mismatch> found;
    double our_seconds = 0;
    double reference_seconds = 0;
    std::uint64_t mismatches = 0;
    const realtext::TFormatSettings point{'.'};
    const realtext::TFormatSettings comma{','};
    for (std::uint64_t chunk = next_chunk_++; chunk < chunks_; chunk = next_chunk_++) {
      const std::uint64_t begin = first_ + chunk * kChunkSize;
      const std::uint64_t end = std::min(begin + kChunkSize, first_ + count_);
      const std::size_t size = static_cast<std::size_t>(end - begin);
      for (std::size_t i = 0; i < size; ++i) {
        values[i] = std::bit_cast<realtext::Single>(static_cast<std::uint32_t>(begin + i));
      }

      // Ours first, for the whole chunk, so its time is measured on its own.
      const double start = ThreadCpuSeconds();
      // The scalar path of the bulk writers is the one-value writers called in turn, so its
      // texts are theirs: those go to the reference, and the SIMD paths must equal them.
      char* const default_at = realtext::str_real_n(ours.defaults.data(), values.data(), size,
                                                    realtext::BulkPath::Scalar);
      char* const point_at = realtext::FloatToStr_n(ours.point.data(), values.data(), size,
                                                    kDelimiter, point, realtext::BulkPath::Scalar);
      char* const comma_at = realtext::FloatToStr_n(ours.comma.data(), values.data(), size,
                                                    kDelimiter, comma, realtext::BulkPath::Scalar);
      // The bulk writers on each path must lay out the same texts.
      for (const realtext::BulkPath path : paths_) {
        if (path == realtext::BulkPath::Scalar) continue;
        const std::string name(realtext::BulkPathName(path));
        char* bulk_end = realtext::str_real_n(bulk.data(), values.data(), size, path);
        CompareBulk(begin, ours.defaults.data(), default_at, bulk.data(), bulk_end, nullptr,
                    "str_real_n " + name, mismatches, found);
        bulk_end =
            realtext::FloatToStr_n(bulk.data(), values.data(), size, kDelimiter, point, path);
        CompareBulk(begin, ours.point.data(), point_at, bulk.data(), bulk_end, &ours.point_ends,
                    "FloatToStr_n '.' " + name, mismatches, found);
        bulk_end =
            realtext::FloatToStr_n(bulk.data(), values.data(), size, kDelimiter, comma, path);
        CompareBulk(begin, ours.comma.data(), comma_at, bulk.data(), bulk_end, &ours.comma_ends,
                    "FloatToStr_n ',' " + name, mismatches, found);
      }
      // The writer without LZCNT differs only in how it counts the significant digits, which
      // the separator does not enter, so one separator checks it.
      char* const portable_end = WriteWithPortableScan(bulk.data(), values.data(), size, point);
      CompareBulk(begin, ours.point.data(), point_at, bulk.data(), portable_end, &ours.point_ends,
                  "FloatToStr_to '.' without LZCNT", mismatches, found);
      const double ours_done = ThreadCpuSeconds();

      // Then the reference and the comparison with the one-value writers, whose general texts
      // are read in turn, each up to its delimiter.
      const char* point_text = ours.point.data();
      const char* comma_text = ours.comma.data();
      for (std::size_t i = 0; i < size; ++i) {
        const auto bits = static_cast<std::uint32_t>(begin + i);
        const reference::Text default_form = reference::DefaultText(bits);
        const reference::Text general_point = reference::GeneralText(default_form.view(), '.');
        // Step 3 of the edits is the only one the separator enters, and the only '.' of the
        // text is the one it puts there.
        reference::Text general_comma = general_point;
        const std::size_t separator_at = general_comma.Find('.');
        if (separator_at != reference::Text::npos) general_comma[separator_at] = ',';
        const std::string_view our_default(ours.defaults.data() + i * realtext::kDefaultFormLength,
                                           realtext::kDefaultFormLength);
        const bool agree = Equal(our_default, default_form.view()) &&
                           IsNext(point_text, general_point.view()) &&
                           IsNext(comma_text, general_comma.view());
        if (agree) {
          point_text += general_point.size() + 1;
          comma_text += general_comma.size() + 1;
          continue;
        }
        const std::string_view our_point = TakeNext(point_text, point_at);
        const std::string_view our_comma = TakeNext(comma_text, comma_at);
        ++mismatches;
        if (found.size() >= kShownMismatches) continue;  // later chunks hold larger patterns
        if (our_default != default_form.view()) {
          found.push_back(
              {bits, "str_real_to", std::string(our_default), std::string(default_form.view())});
        } else if (our_point != general_point.view()) {
          found.push_back({bits, "FloatToStr_to '.'", std::string(our_point),
                           std::string(general_point.view())});
        } else {
          found.push_back({bits, "FloatToStr_to ','", std::string(our_comma),
                           std::string(general_comma.view())});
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

  // The round trip: each pattern's texts, written by the one-value writers, read back by
  // TryStrToFloat. The default form is read with both separators in the settings, as it has
  // '.' whatever they say.
  void ReadBackWorker() {
    std::vector<Mismatch> found;
    double seconds = 0;
    std::uint64_t mismatches = 0;
    const realtext::TFormatSettings point{'.'};
    const realtext::TFormatSettings comma{','};
    for (std::uint64_t chunk = next_chunk_++; chunk < chunks_; chunk = next_chunk_++) {
      const std::uint64_t begin = first_ + chunk * kChunkSize;
      const std::uint64_t end = std::min(begin + kChunkSize, first_ + count_);
      const double start = ThreadCpuSeconds();
      for (std::uint64_t pattern = begin; pattern < end; ++pattern) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        const auto value = std::bit_cast<realtext::Single>(bits);
        char default_form[realtext::kDefaultFormLength];
        char general_point[realtext::kMaxGeneralFormLength];
        char general_comma[realtext::kMaxGeneralFormLength];
        const std::string_view texts[] = {
            {default_form,
             static_cast<std::size_t>(realtext::str_real_to(default_form, value) - default_form)},
            {general_point,
             static_cast<std::size_t>(realtext::FloatToStr_to(general_point, value, point) -
                                      general_point)},
            {general_comma,
             static_cast<std::size_t>(realtext::FloatToStr_to(general_comma, value, comma) -
                                      general_comma)},
        };
        const struct {
          const char* form;
          std::string_view text;
          const realtext::TFormatSettings& settings;
        } reads[] = {
            {"str_real_to read with '.'", texts[0], point},
            {"str_real_to read with ','", texts[0], comma},
            {"FloatToStr_to '.' read with '.'", texts[1], point},
            {"FloatToStr_to ',' read with ','", texts[2], comma},
        };
        for (const auto& read : reads) {
          realtext::Single back = 0;
          const realtext::ReadResult result =
              realtext::TryStrToFloat(read.text, back, read.settings);
          const auto back_bits = std::bit_cast<std::uint32_t>(back);
          if (result && (back_bits == bits || (IsNan(bits) && IsNan(back_bits)))) continue;
          ++mismatches;
          if (found.size() >= kShownMismatches) continue;
          std::string got;
          if (result) {
            got = "read " + Hex(back_bits);
          } else {
            got = std::string(realtext::ReadErrorName(result.error)) + " at " +
                  std::to_string(result.position);
          }
          found.push_back({bits, read.form, std::string(read.text), got + ", not " + Hex(bits)});
        }
      }
      seconds += ThreadCpuSeconds() - start;
      ReportProgress(++chunks_done_);
    }
    const std::lock_guard lock(mutex_);
    our_seconds_ += seconds;
    mismatches_ += mismatches;
    shown_.insert(shown_.end(), found.begin(), found.end());
  }

  static bool IsNan(std::uint32_t bits) { return (bits & 0x7FFF'FFFFu) > 0x7F80'0000u; }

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
  // Where each delimited text ends, just past its delimiter. No general text holds the
  // delimiter, a line end.
  static void FindEnds(const char* texts, const char* end, std::vector<std::size_t>& ends) {
    std::size_t i = 0;
    for (const char* at = texts; at < end; ++at) {
      if (*at == kDelimiter) ends[i++] = static_cast<std::size_t>(at + 1 - texts);
    }
  }

  // Whether the characters at `at` begin with `expected`. A loop, not the memcmp that comparing
  // views calls: on texts of at most 16 characters the call costs more than the comparison,
  // which is made for three texts of every pattern.
  static bool StartsWith(const char* at, std::string_view expected) {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (at[i] != expected[i]) return false;
    }
    return true;
  }

  // Whether `text` is `expected`, by the same loop.
  static bool Equal(std::string_view text, std::string_view expected) {
    return text.size() == expected.size() && StartsWith(text.data(), expected);
  }

  // Whether the delimited text at `at` is `expected`.
  static bool IsNext(const char* at, std::string_view expected) {
    return StartsWith(at, expected) && at[expected.size()] == kDelimiter;
  }

  // The delimited text at `at`, without its delimiter, and `at` moved past it.
  static std::string_view TakeNext(const char*& at, const char* end) {
    const char* const begin = at;
    while (at < end && *at != kDelimiter) ++at;
    const std::string_view text(begin, static_cast<std::size_t>(at - begin));
    if (at < end) ++at;
    return text;
  }

  // A bulk writer's chunk against the one-value writers' texts of it, laid out alike. On a
  // difference, the first value whose text differs is named (its text without the delimiter).
  static void CompareBulk(std::uint64_t begin, const char* expected, const char* expected_end,
                          const char* bulk, const char* bulk_end,
                          std::vector<std::size_t>* general_ends, const std::string& form,
                          std::uint64_t& mismatches, std::vector<Mismatch>& found) {
    const std::string_view want(expected, static_cast<std::size_t>(expected_end - expected));
    const std::string_view got(bulk, static_cast<std::size_t>(bulk_end - bulk));
    if (want == got) return;
    ++mismatches;
    if (found.size() >= kShownMismatches) return;
    if (general_ends != nullptr) FindEnds(expected, expected_end, *general_ends);
    std::size_t at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
    std::size_t value = 0;
    std::size_t from = 0;
    std::size_t length = realtext::kDefaultFormLength;
    if (general_ends == nullptr) {
      value = at / realtext::kDefaultFormLength;
      from = value * realtext::kDefaultFormLength;
    } else {
      while (value + 1 < general_ends->size() && (*general_ends)[value] <= at) ++value;
      from = value == 0 ? 0 : (*general_ends)[value - 1];
      length = (*general_ends)[value] - from - 1;
    }
    const std::string_view theirs = got.substr(std::min(from, got.size()), length);
    found.push_back({static_cast<std::uint32_t>(begin + value), std::string(form),
                     std::string(theirs), std::string(want.substr(from, length))});
  }

  // A line on stderr at each twentieth of the run, for the long full run.
  void ReportProgress(std::uint64_t done) {
    constexpr std::uint64_t kSteps = 20;
    if (chunks_ < 16384) return;  // quick runs of a sub-range need no progress lines
    if (done * kSteps / chunks_ == (done - 1) * kSteps / chunks_) return;
    const std::lock_guard lock(mutex_);
    std::fprintf(stderr, "  %3u%% of the patterns done\n",
                 static_cast<unsigned>(done * 100 / chunks_));
  }

  const std::vector<realtext::BulkPath> paths_;
  const bool read_back_;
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
  switch (ParseOptions(argc, argv, options)) {
    case Command::kHelp:
      std::fputs(kUsage, stdout);
      return 0;
    case Command::kBadArguments:
      return 2;
    case Command::kVerify:
      break;
  }
  unsigned threads = options.threads;
  if (threads == 0) threads = UsableCpus();

  std::printf("verify-realtext%s: bit patterns 0x%08llX..0x%08llX (%llu) on %u threads\n",
              options.read_back ? " --read-back" : "",
              static_cast<unsigned long long>(options.first),
              static_cast<unsigned long long>(options.first + options.count - 1),
              static_cast<unsigned long long>(options.count), threads);
  // The read-back runs no bulk writer, so which ones this processor has is beside the point.
  if (!options.read_back) {
    std::string paths;
    for (const realtext::BulkPath path : realtext::SupportedBulkPaths()) {
      paths += (paths.empty() ? "" : ", ") + std::string(realtext::BulkPathName(path));
    }
    std::printf("bulk paths: %s\n", paths.c_str());
  }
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
    std::printf("mismatch 0x%08X %s: ours \"%s\", expected \"%s\"\n", m.bits, m.form.c_str(),
                m.ours.c_str(), m.reference.c_str());
  }
  const double cpu_seconds = verifier.our_seconds() + verifier.reference_seconds();
  const double our_share = cpu_seconds > 0 ? verifier.our_seconds() / cpu_seconds : 0;
  std::printf("mismatches: %llu of %llu patterns\n",
              static_cast<unsigned long long>(verifier.mismatches()),
              static_cast<unsigned long long>(options.count));
  std::printf("wall time: %.1f s\n", wall_seconds);
  if (options.read_back) {
    std::printf("CPU time: %.1f s, writing 3 texts and reading 4 per pattern\n", cpu_seconds);
    return verifier.mismatches() == 0 ? 0 : 1;
  }
  std::printf(
      "CPU time: %.1f s; ours (str_real_to, 2 x FloatToStr_to, 1 x without LZCNT, and the bulk "
      "writers) %.1f s = "
      "%.1f%%, reference and comparison %.1f s = %.1f%%\n",
      cpu_seconds, verifier.our_seconds(), 100 * our_share, verifier.reference_seconds(),
      100 * (1 - our_share));
  return verifier.mismatches() == 0 ? 0 : 1;
}
