// SPDX-License-Identifier: MIT
// The bulk writers on every path this machine has, against the writers of one value (whose
// texts the other tests check against literals and the printf reference). The SIMD paths hand
// some lanes to the scalar writer (zeros, subnormals, infinities, NaNs, products near a half)
// and the values past the last full vector too, so the cases put those at every lane and end
// at every count around the vector widths.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "realtext/writers.h"

namespace {

using realtext::BulkPath;
using realtext::Single;

constexpr char kUntouched = '#';

// What the bulk writers must give: the one-value writers' texts back to back.
std::string ExpectedDefault(const std::vector<Single>& values) {
  std::string text;
  for (const Single value : values) {
    char buffer[realtext::kDefaultFormLength];
    text.append(buffer, realtext::str_real_to(buffer, value));
  }
  return text;
}

std::string ExpectedGeneral(const std::vector<Single>& values, char delimiter, char separator) {
  std::string text;
  for (const Single value : values) {
    char buffer[realtext::kMaxGeneralFormLength];
    text.append(buffer, realtext::FloatToStr_to(buffer, value, {separator}));
    text.push_back(delimiter);
  }
  return text;
}

struct Written {
  std::string text;
  bool stayed_in_room;
};

// The bulk texts, from a buffer of exactly the documented room followed by guard bytes.
Written DefaultForms(const std::vector<Single>& values, BulkPath path) {
  const std::size_t room = values.size() * realtext::kDefaultFormLength;
  std::string buffer(room + 64, kUntouched);
  char* const end = realtext::str_real_n(buffer.data(), values.data(), values.size(), path);
  return {std::string(buffer.data(), end),
          buffer.find_first_not_of(kUntouched, room) == std::string::npos};
}

Written GeneralForms(const std::vector<Single>& values, char delimiter, char separator,
                     BulkPath path) {
  const std::size_t room = values.size() * (realtext::kMaxGeneralFormLength + 1);
  std::string buffer(room + 64, kUntouched);
  char* const end = realtext::FloatToStr_n(buffer.data(), values.data(), values.size(), delimiter,
                                           {separator}, path);
  return {std::string(buffer.data(), end),
          buffer.find_first_not_of(kUntouched, room) == std::string::npos};
}

std::vector<Single> FromBits(const std::vector<std::uint32_t>& patterns) {
  std::vector<Single> values;
  values.reserve(patterns.size());
  for (const std::uint32_t bits : patterns) values.push_back(std::bit_cast<Single>(bits));
  return values;
}

// Where lanes go wrong: what the vector code leaves to the scalar writer, the carries and
// ties it must round alike, the longest texts, and each notation of the general form.
const std::vector<std::uint32_t> kEdges = {
    0x0000'0000u,  // 0
    0x8000'0000u,  // -0
    0x0000'0001u,  // the smallest subnormal
    0x807F'FFFFu,  // minus the largest subnormal
    0x0080'0000u,  // the smallest normal
    0x7F7F'FFFFu,  // the largest finite
    0x7F80'0000u,  // +Inf
    0xFF80'0000u,  // -Inf
    0x7FC0'0000u,  // a quiet NaN
    0x7F80'0001u,  // a signalling NaN
    0xFFC0'0000u,  // a NaN with the sign bit
    0x3800'0000u,  // 2^-15 = 3.0517578125E-05, a tie at the tenth digit
    0xB800'0000u,  // its negative
    0x3F80'2000u,  // 1.0009765625, a tie that goes down to the even 2
    0x19C1'6D9Au,  // 1.99999999964E-23, a carry through nine 9s to 2.000000000E-23
    0x4348'0000u,  // 200
    0x3DCC'CCCDu,  // 0.1
    0xB8D1'B717u,  // -0.0001, the longest general text
    0x3727'C5ACu,  // 0.00001: exponent notation, E-6
    0x4E6E'6B28u,  // 1e9: positional, all ten digits before the separator
    0x5015'02F9u,  // 1e10: exponent notation
    0x60AD'78ECu,  // 1e20
    0x0D49'2EA1u,  // 6.2E-31, an exponent below -9
    0xC2F6'E979u,  // -123.456
    0x3F00'0000u,  // 0.5
    // Products within 2^-17 of a half whose power of ten is inexact, which the vector code must
    // leave to the scalar writer: its rounding alone gets each of them wrong. 0x10725C8C is one
    // of the 66 patterns it gets wrong with the bound at 2^-21 (there are none at 2^-19).
    0x1072'5C8Cu,  // 4.779738028E-29
    0x6744'5AF9u,  // 9.272619799E+23
    0xE744'5AF9u,  // its negative
    0x10F6'42A9u,  // 9.713259757E-29
    0x3A69'8086u,  // 8.907396113E-04, positional in the general form
    0xB8BA'CD38u,  // -8.907396113E-05, positional from E = -5
};

// Both bulk writers on `path` give the one-value writers' texts of `values` and write nothing
// past their room (the general form with ',' and a delimiter that is not a line end).
void ExpectTheWritersTexts(const std::vector<Single>& values, BulkPath path) {
  const Written defaults = DefaultForms(values, path);
  EXPECT_EQ(defaults.text, ExpectedDefault(values));
  EXPECT_TRUE(defaults.stayed_in_room);
  const Written generals = GeneralForms(values, ';', ',', path);
  EXPECT_EQ(generals.text, ExpectedGeneral(values, ';', ','));
  EXPECT_TRUE(generals.stayed_in_room);
}

class BulkWriters : public ::testing::TestWithParam<BulkPath> {};

// Every count from 0 to past two AVX-512 vectors, each starting at every edge case in turn, so
// each edge sits in every lane and in the scalar tail.
TEST_P(BulkWriters, MatchTheWritersAtEveryCountAndLane) {
  const BulkPath path = GetParam();
  std::vector<Single> edges = FromBits(kEdges);
  for (std::size_t first = 0; first < edges.size(); ++first) {
    for (std::size_t count = 0; count <= 19; ++count) {
      std::vector<Single> values;
      for (std::size_t i = 0; i < count; ++i) values.push_back(edges[(first + i) % edges.size()]);
      SCOPED_TRACE(::testing::Message() << "first " << first << ", count " << count);

      ExpectTheWritersTexts(values, path);
    }
  }
}

// The edge cases through the kernels' chunked passes, which round several vectors at a time:
// the edges cycled over two chunks and a tail put each in every lane of each of them, as their
// count is odd.
TEST_P(BulkWriters, MatchTheWritersOnEdgesInWholeChunks) {
  const BulkPath path = GetParam();
  const std::vector<Single> edges = FromBits(kEdges);
  ASSERT_EQ(edges.size() % 2, 1u);
  std::vector<Single> values;
  for (std::size_t i = 0; i < 2 * 512 + 37; ++i) values.push_back(edges[i % edges.size()]);
  ExpectTheWritersTexts(values, path);
}

// The general form goes through the vector code only in whole chunks of 16 blocks: 128 values
// on AVX2, 256 on AVX-512; the default form's chunks are 32 blocks. The counts around one and
// two of each, each starting at every edge in turn.
TEST_P(BulkWriters, MatchTheWritersAroundAWholeChunk) {
  const BulkPath path = GetParam();
  const std::vector<Single> edges = FromBits(kEdges);
  for (const std::size_t count : {127u, 128u, 129u, 255u, 256u, 257u, 511u, 512u, 513u}) {
    for (std::size_t first = 0; first < edges.size(); ++first) {
      std::vector<Single> values;
      for (std::size_t i = 0; i < count; ++i) values.push_back(edges[(first + i) % edges.size()]);
      SCOPED_TRACE(::testing::Message() << "first " << first << ", count " << count);

      ExpectTheWritersTexts(values, path);
    }
  }
}

// A large sample of every kind of pattern, finite or not, three separators, a line end between.
TEST_P(BulkWriters, MatchTheWritersOnRandomPatterns) {
  const BulkPath path = GetParam();
  std::vector<Single> values;
  std::uint64_t state = 0x2545'F491'4F6C'DD1Du;
  for (int i = 0; i < (1 << 18) + 5; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    values.push_back(std::bit_cast<Single>(static_cast<std::uint32_t>(state >> 16)));
  }
  const Written defaults = DefaultForms(values, path);
  EXPECT_TRUE(defaults.text == ExpectedDefault(values));
  EXPECT_TRUE(defaults.stayed_in_room);
  // The separator is any byte: 'x' sorts above the digits, which the vector code's count of
  // significant digits must not take it for.
  for (const char separator : {'.', ',', 'x'}) {
    const Written generals = GeneralForms(values, '\n', separator, path);
    EXPECT_TRUE(generals.text == ExpectedGeneral(values, '\n', separator)) << separator;
    EXPECT_TRUE(generals.stayed_in_room);
  }
}

std::string PathName(const ::testing::TestParamInfo<BulkPath>& path) {
  return std::string(realtext::BulkPathName(path.param));
}

INSTANTIATE_TEST_SUITE_P(Paths, BulkWriters, ::testing::ValuesIn(realtext::SupportedBulkPaths()),
                         PathName);

TEST(BulkPaths, TheFastestIsTheDefault) {
  const std::vector<Single> values = FromBits(kEdges);
  EXPECT_EQ(realtext::SupportedBulkPaths().front(), BulkPath::Scalar);
  EXPECT_EQ(realtext::FastestBulkPath(), realtext::SupportedBulkPaths().back());
  std::string buffer(values.size() * (realtext::kMaxGeneralFormLength + 1), kUntouched);
  char* end = realtext::str_real_n(buffer.data(), values.data(), values.size());
  EXPECT_EQ(std::string(buffer.data(), end), ExpectedDefault(values));
  end = realtext::FloatToStr_n(buffer.data(), values.data(), values.size(), ' ', {'.'});
  EXPECT_EQ(std::string(buffer.data(), end), ExpectedGeneral(values, ' ', '.'));
}

TEST(BulkPaths, AMissingPathIsRefused) {
  const std::vector<BulkPath> supported = realtext::SupportedBulkPaths();
  bool any_missing = false;
  for (const BulkPath path : {BulkPath::Avx2, BulkPath::Avx512}) {
    if (std::find(supported.begin(), supported.end(), path) != supported.end()) continue;
    any_missing = true;
    char buffer[realtext::kMaxGeneralFormLength + 1];
    const Single one = 1.0f;
    EXPECT_THROW(realtext::str_real_n(buffer, &one, 1, path), std::invalid_argument);
    EXPECT_THROW(realtext::FloatToStr_n(buffer, &one, 1, ' ', {'.'}, path), std::invalid_argument);
  }
  if (!any_missing) GTEST_SKIP() << "this machine has every path";
}

}  // namespace
