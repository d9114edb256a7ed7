// SPDX-License-Identifier: MIT
// The regular test run's share of what verify-realtext checks for all 2^32 bit patterns: a
// sample of patterns, taken where a conversion is most likely to go wrong, each checked in
// both text forms against the reference while the program's floating-point traps are
// on. A conversion that overflowed, divided by zero or did an invalid operation (a signalling
// NaN widened, say) would end the test with exit status 217.

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fenv.h>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "realtext/writers.h"
#include "reference/reference.h"
#include "runtime/runtime.h"

namespace {

using Patterns = std::vector<std::uint32_t>;

constexpr std::uint32_t kSignBit = 0x8000'0000u;
constexpr std::uint32_t kLargestFinite = 0x7F7F'FFFFu;
constexpr int kTrapped = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

struct Mismatch {
  std::uint32_t bits;
  std::string form;
  std::string ours;
  std::string reference;
};

// Appends a mismatch for each text of `bits` that differs from the reference: both forms,
// both separators, through the overloads taking the bits and those taking the value. The
// value ones are what the program calls, and passing a signalling NaN by value must not
// quieten it through an arithmetic instruction either.
//
// The value overloads are called from functions of their own that make the value from the bits
// right where it is passed. Kept as a float in Compare, it would be copied on the x87 unit (the
// i386 build) through its registers, whose load quietens a signalling NaN and raises invalid,
// which is the test's doing, not the text forms'.
[[gnu::noinline]] std::string StrRealOfValue(std::uint32_t bits) {
  return realtext::str_real(std::bit_cast<realtext::Single>(bits));
}

[[gnu::noinline]] std::string FloatToStrOfValue(std::uint32_t bits, char separator) {
  return realtext::FloatToStr(std::bit_cast<realtext::Single>(bits), {separator});
}

void Compare(std::uint32_t bits, std::vector<Mismatch>& mismatches) {
  const std::string default_form = reference::ReferenceDefault(bits);
  const std::string general_point = reference::GeneralFromDefault(default_form, '.');
  const std::string general_comma = reference::GeneralFromDefault(default_form, ',');
  const struct {
    const char* form;
    std::string ours;
    const std::string& reference;
  } texts[] = {
      {"str_real_bits", realtext::str_real_bits(bits), default_form},
      {"FloatToStr_bits '.'", realtext::FloatToStr_bits(bits, {'.'}), general_point},
      {"FloatToStr_bits ','", realtext::FloatToStr_bits(bits, {','}), general_comma},
      {"str_real", StrRealOfValue(bits), default_form},
      {"FloatToStr '.'", FloatToStrOfValue(bits, '.'), general_point},
      {"FloatToStr ','", FloatToStrOfValue(bits, ','), general_comma},
  };
  for (const auto& text : texts) {
    if (text.ours != text.reference) {
      mismatches.push_back({bits, text.form, text.ours, text.reference});
    }
  }
}

// Checks every pattern, split over the cores. POSIX threads start with the floating-point
// environment of the thread that made them, so the traps set in the fixture hold in every
// worker; each worker makes sure of it, or the sample would prove nothing about traps. Where
// the unit cannot trap, none is on anywhere, and each worker tests the flags it raised itself
// (they are the thread's own) as the program does after its own operations.
void ExpectAllAgree(const Patterns& patterns) {
  const std::size_t threads =
      std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, patterns.size() / 4096 + 1);
  std::vector<std::vector<Mismatch>> found(threads);
  const int set_up_traps = fegetexcept() & kTrapped;
  std::vector<int> worker_traps(threads, -1);
  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        worker_traps[t] = fegetexcept() & kTrapped;
        const std::size_t begin = patterns.size() * t / threads;
        const std::size_t end = patterns.size() * (t + 1) / threads;
        for (std::size_t i = begin; i < end; ++i) Compare(patterns[i], found[t]);
        runtime::CheckFloatingPoint();
      });
    }
  }
  EXPECT_TRUE(set_up_traps == kTrapped || set_up_traps == 0)
      << "the traps are half on: " << set_up_traps;
  EXPECT_TRUE(std::all_of(worker_traps.begin(), worker_traps.end(), [&](int traps) {
    return traps == set_up_traps;
  })) << "a worker ran with other floating-point traps than the fixture set";

  std::vector<Mismatch> all;
  for (const auto& some : found) all.insert(all.end(), some.begin(), some.end());
  std::stable_sort(all.begin(), all.end(),
                   [](const Mismatch& a, const Mismatch& b) { return a.bits < b.bits; });
  for (std::size_t i = 0; i < std::min<std::size_t>(all.size(), 10); ++i) {
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%08X", all[i].bits);
    ADD_FAILURE() << bits << " " << all[i].form << ": ours \"" << all[i].ours << "\", reference \""
                  << all[i].reference << "\"";
  }
  EXPECT_EQ(all.size(), 0u) << "texts that differ among " << patterns.size() << " patterns";
}

// Adds the patterns within `radius` of the magnitude `center`, kept to the finite values,
// each with both signs.
void AddAround(Patterns& out, std::uint32_t center, std::uint32_t radius) {
  const std::uint32_t low = center > radius ? center - radius : 0;
  const std::uint32_t high = std::min(center + radius, kLargestFinite);
  for (std::uint32_t bits = low; bits <= high; ++bits) {
    out.push_back(bits);
    out.push_back(bits | kSignBit);
  }
}

// The single nearest to a decimal text; the text's value must not be above FLT_MAX, or the
// conversion would overflow and trap.
std::uint32_t NearestSingle(const char* decimal) {
  return std::bit_cast<std::uint32_t>(std::strtof(decimal, nullptr));
}

// Every exact tie at the tenth digit, in increasing k and then m: the single m * 2^-k with m
// odd, k >= 1 and m * 5^k of exactly 11 digits, since its decimal expansion is then
// m * 5^k * 10^-k, whose eleventh and last digit is a 5. With m < 2^24 that leaves k = 4..15
// (m * 5^k >= 10^10 needs 5^k > 596, and 5^k < 10^11 since m >= 1), about ten million ties,
// nearly all of them for k = 5..8; no subnormal is among them. `visit(k, bits)`.
template <typename Visit>
void ForEachTie(Visit visit) {
  constexpr std::uint64_t kLow = 10'000'000'000;    // 10^10
  constexpr std::uint64_t kHigh = 100'000'000'000;  // 10^11
  constexpr std::uint64_t kSignificandEnd = std::uint64_t{1} << 24;
  std::uint64_t five_to_k = 5;
  for (int k = 1; five_to_k < kHigh; ++k, five_to_k *= 5) {
    std::uint64_t m = (kLow + five_to_k - 1) / five_to_k;
    m |= 1;
    const std::uint64_t m_end = std::min(kSignificandEnd, (kHigh - 1) / five_to_k + 1);
    for (; m < m_end; m += 2) {
      // The leading one of m becomes the hidden bit.
      const auto width = static_cast<int>(std::bit_width(m));
      const auto biased_exponent = static_cast<std::uint32_t>(127 + width - 1 - k);
      const auto fraction = static_cast<std::uint32_t>(m << (24 - width)) & 0x7F'FFFFu;
      visit(k, (biased_exponent << 23) | fraction);
    }
  }
}

// Whether the exact value of `bits` has exactly eleven significant digits, the last a 5.
// "%.20E" shows 21 significant digits, more than the at most 18 a tie can have
// (m * 5^k < 2^24 * 5^15), so printf's exact rounding leaves them untouched.
bool IsTie(std::uint32_t bits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.20E",
                static_cast<double>(std::bit_cast<float>(bits & ~kSignBit)));
  // "d.dddddddddd5000000000E-ee": d0 at 0, the point at 1, d_i at i + 1.
  return text[11] == '5' && std::all_of(text + 12, text + 22, [](char c) { return c == '0'; });
}

Patterns Ties(bool (*keep)(int k, std::uint64_t index)) {
  Patterns ties;
  std::uint64_t index = 0;
  ForEachTie([&](int k, std::uint32_t bits) {
    if (keep(k, index++)) {
      ties.push_back(bits);
      ties.push_back(bits | kSignBit);
    }
  });
  return ties;
}

Patterns PrimeStrideOverAllPatterns() {
  // 10007 is prime, so the sample's low bits run through all residues instead of repeating a
  // few fractions: 429,197 patterns spread over every exponent, both signs, Inf and NaN.
  constexpr std::uint64_t kStride = 10007;
  Patterns patterns;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += kStride) {
    patterns.push_back(static_cast<std::uint32_t>(bits));
  }
  return patterns;
}

Patterns EveryBinaryExponentBoundary() {
  // The first and last fractions of each of the 256 biased exponents: subnormals and the
  // smallest normals, each power of two and its lower neighbour, FLT_MAX, Inf and NaN.
  Patterns patterns;
  for (std::uint32_t exponent = 0; exponent < 256; ++exponent) {
    for (std::uint32_t fraction :
         {0x0u, 0x1u, 0x2u, 0x3u, 0x7F'FFFCu, 0x7F'FFFDu, 0x7F'FFFEu, 0x7F'FFFFu}) {
      const std::uint32_t bits = (exponent << 23) | fraction;
      patterns.push_back(bits);
      patterns.push_back(bits | kSignBit);
    }
  }
  return patterns;
}

Patterns NonFiniteEdges() {
  return {
      0x7F80'0000u, 0xFF80'0000u,                // +Inf, -Inf
      0x7F80'0001u, 0xFF80'0001u, 0x7FBF'FFFFu,  // signalling NaNs, the smallest and largest
      0xFFBF'FFFFu, 0x7FA0'0000u,                // payloads
      0x7FC0'0000u, 0xFFC0'0000u,                // the default quiet NaNs
      0x7FC0'0001u, 0x7FFF'FFFFu, 0xFFFF'FFFFu,  // quiet NaNs with payloads
      0x7F7F'FFFFu, 0xFF7F'FFFFu,                // FLT_MAX, the finite neighbours of Inf
  };
}

Patterns AroundPowersOfTenAndTheirCarries() {
  // Around d * 10^k, d = 1..9, for all finite k, and around the ten-digit rounding threshold
  // just below each (9.9999999995e(k-1) for d = 1, (d-1).9999999995e(k) otherwise), where
  // the digits carry into a new leading digit. An exact search over all of them found one
  // single in such a window: 0x19C16D9A, 1.9999999999.. E-23, which becomes 2.000000000E-23.
  Patterns patterns;
  for (int k = -45; k <= 38; ++k) {
    for (int d = 1; d <= 9; ++d) {
      if (k == 38 && d > 3) continue;  // above FLT_MAX
      char power[16];
      char threshold[24];
      std::snprintf(power, sizeof power, "%de%d", d, k);
      if (d == 1) {
        std::snprintf(threshold, sizeof threshold, "9.9999999995e%d", k - 1);
      } else {
        std::snprintf(threshold, sizeof threshold, "%d.9999999995e%d", d - 1, k);
      }
      AddAround(patterns, NearestSingle(power), 4);
      AddAround(patterns, NearestSingle(threshold), 4);
    }
  }
  return patterns;
}

Patterns AroundTheGeneralFormsNotationSwitches() {
  // Positional notation holds for a rounded exponent of -5..9: the switches lie at 1e10 and
  // at 1e-5, and a rounding carry could move a value just below either across.
  Patterns patterns;
  for (const char* center : {"1e9", "9.9999999995e9", "1e10", "1e-6", "9.9999999995e-6", "1e-5"}) {
    AddAround(patterns, NearestSingle(center), 64);
  }
  return patterns;
}

// Every 31st of the ten million ties, both signs: 695,306 patterns, rounding up and down to
// the even digit alike.
Patterns TiesAtAPrimeStride() {
  return Ties([](int, std::uint64_t index) { return index % 31 == 0; });
}

// k = 9..15: all 28,801 ties, both signs. Their m are the smallest, so m * 5^k's digits come
// mostly from the power of five; a prime stride would keep only a few of each k.
Patterns AllTiesWhereTheyAreFew() {
  return Ties([](int k, std::uint64_t) { return k >= 9; });
}

struct Sample {
  const char* name;
  Patterns (*patterns)();
  bool ties;  // every pattern must be an exact tie
};

void PrintTo(const Sample& sample, std::ostream* os) { *os << sample.name; }

class SampleAgrees : public ::testing::TestWithParam<Sample> {
 protected:
  void SetUp() override { runtime::SetUpFloatingPoint(); }
  // Where the unit cannot trap, the conditions the test raised end it here instead. What
  // GoogleTest does between the tests is not the program's and runs without traps.
  void TearDown() override {
    runtime::CheckFloatingPoint();
    fedisableexcept(FE_ALL_EXCEPT);
  }
};

TEST_P(SampleAgrees, WithTheReferenceUnderTraps) {
  const Patterns patterns = GetParam().patterns();
  if (GetParam().ties) {
    // Else a fault in the enumeration would leave the tie rounding untested, unnoticed.
    EXPECT_TRUE(std::all_of(patterns.begin(), patterns.end(), IsTie));
  }
  ExpectAllAgree(patterns);
}

// The reference's digits come from whole-number arithmetic of its own; here they are held to
// the C++ library's to_chars and the C library's printf on the same patterns, so that the
// exhaustive check rests on three conversions agreeing.
TEST_P(SampleAgrees, TheReferenceWithToCharsAndPrintf) {
  std::size_t differ = 0;
  for (const std::uint32_t bits : GetParam().patterns()) {
    const reference::Text exact = reference::DefaultText(bits);
    const reference::Text to_chars = reference::ToCharsDefaultText(bits);
    const reference::Text printf = reference::PrintfDefaultText(bits);
    if (exact.view() == to_chars.view() && exact.view() == printf.view()) continue;
    if (++differ <= 10) {
      ADD_FAILURE() << std::hex << "0x" << bits << ": reference \"" << exact.view()
                    << "\", to_chars \"" << to_chars.view() << "\", printf \"" << printf.view()
                    << "\"";
    }
  }
  EXPECT_EQ(differ, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    sample, SampleAgrees,
    ::testing::Values(Sample{"PrimeStrideOverAllPatterns", PrimeStrideOverAllPatterns, false},
                      Sample{"EveryBinaryExponentBoundary", EveryBinaryExponentBoundary, false},
                      Sample{"NonFiniteEdges", NonFiniteEdges, false},
                      Sample{"AroundPowersOfTenAndTheirCarries", AroundPowersOfTenAndTheirCarries,
                             false},
                      Sample{"AroundTheGeneralFormsNotationSwitches",
                             AroundTheGeneralFormsNotationSwitches, false},
                      Sample{"TiesAtAPrimeStride", TiesAtAPrimeStride, true},
                      Sample{"AllTiesWhereTheyAreFew", AllTiesWhereTheyAreFew, true}));

// The reference itself, on texts worked out by hand: a fault it shared with realtext would
// otherwise pass everywhere.
struct KnownForms {
  std::uint32_t bits;
  const char* default_form;
  const char* general_point;
  const char* general_comma;
};

void PrintTo(const KnownForms& c, std::ostream* os) { *os << "bits 0x" << std::hex << c.bits; }

class ReferenceForms : public ::testing::TestWithParam<KnownForms> {};

TEST_P(ReferenceForms, MatchTheWorkedTexts) {
  const KnownForms& c = GetParam();
  EXPECT_EQ(reference::ReferenceDefault(c.bits), c.default_form);
  EXPECT_EQ(reference::ReferenceGeneral(c.bits, '.'), c.general_point);
  EXPECT_EQ(reference::ReferenceGeneral(c.bits, ','), c.general_comma);
}

INSTANTIATE_TEST_SUITE_P(
    sample, ReferenceForms,
    ::testing::Values(
        KnownForms{0x4348'0000u, " 2.000000000E+02", "200", "200"},                    // 200
        KnownForms{0xC120'0000u, "-1.000000000E+01", "-10", "-10"},                    // -10
        KnownForms{0x4020'0000u, " 2.500000000E+00", "2.5", "2,5"},                    // 2.5
        KnownForms{0x3DCC'CCCDu, " 1.000000015E-01", "0.1000000015", "0,1000000015"},  // 0.1f
        KnownForms{0x42F6'E979u, " 1.234560013E+02", "123.4560013", "123,4560013"},    // 123.456f
        KnownForms{0x38D1'B717u, " 9.999999747E-05", "0.00009999999747", "0,00009999999747"},
        KnownForms{0x3727'C5ACu, " 9.999999747E-06", "9.999999747E-6", "9,999999747E-6"},
        KnownForms{0x4E6E'6B28u, " 1.000000000E+09", "1000000000", "1000000000"},  // 1e9f
        KnownForms{0x5015'02F8u, " 9.999998976E+09", "9999998976", "9999998976"},
        KnownForms{0x5015'02F9u, " 1.000000000E+10", "1E10", "1E10"},  // 1e10f
        KnownForms{0x60AD'78ECu, " 1.000000020E+20", "1.00000002E20", "1,00000002E20"},
        KnownForms{0x7F7F'FFFFu, " 3.402823466E+38", "3.402823466E38", "3,402823466E38"},
        KnownForms{0x0000'0001u, " 1.401298464E-45", "1.401298464E-45", "1,401298464E-45"},
        // Ties: 2^-15 = 3.0517578125E-05 goes down to the even 2, 3 * 2^-15 = 9.1552734375E-05
        // up to the even 8, 100000.03125 down to the even 2.
        KnownForms{0x3800'0000u, " 3.051757812E-05", "0.00003051757812", "0,00003051757812"},
        KnownForms{0x38C0'0000u, " 9.155273438E-05", "0.00009155273438", "0,00009155273438"},
        KnownForms{0x47C3'5004u, " 1.000000312E+05", "100000.0312", "100000,0312"},
        KnownForms{0x19C1'6D9Au, " 2.000000000E-23", "2E-23", "2E-23"},  // the one full carry
        KnownForms{0x0000'0000u, " 0.000000000E+00", "0", "0"},
        KnownForms{0x8000'0000u, "-0.000000000E+00", "-0", "-0"},
        KnownForms{0x7F80'0000u, "            +Inf", "+Inf", "+Inf"},
        KnownForms{0xFF80'0000u, "            -Inf", "-Inf", "-Inf"},
        KnownForms{0xFF80'0001u, "             Nan", "Nan", "Nan"}));

}  // namespace
