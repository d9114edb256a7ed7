// SPDX-License-Identifier: MIT
// The general form's writer for processors without LZCNT counts the significant digits with
// the compiler's bit scan; every processor these tests run on may well have LZCNT, so it is
// called directly here and held to FloatToStr_to.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "realtext/writers.h"
#include "writers_internal.h"

namespace {

using realtext::Single;

// Patterns of every length of text: a prime stride over all 2^32 (mostly ten significant
// digits, every exponent), and the whole numbers below 10^5 with their halves, quarters and so
// on down to 2^-20, whose texts have from one significant digit to ten, in positional and in
// exponent notation.
std::vector<std::uint32_t> Patterns() {
  std::vector<std::uint32_t> patterns;
  for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 10007) {
    patterns.push_back(static_cast<std::uint32_t>(bits));
  }
  for (int whole = 0; whole < 100'000; ++whole) {
    for (int halvings = 0; halvings <= 20; ++halvings) {
      const auto value = static_cast<Single>(std::ldexp(whole, -halvings));
      patterns.push_back(std::bit_cast<std::uint32_t>(value));
      patterns.push_back(std::bit_cast<std::uint32_t>(-value));
    }
  }
  return patterns;
}

std::string Written(char* (*writer)(char*, Single, const realtext::TFormatSettings&),
                    std::uint32_t bits, char separator) {
  char text[realtext::kMaxGeneralFormLength];
  const char* end = writer(text, std::bit_cast<Single>(bits), {separator});
  return std::string(static_cast<const char*>(text), end);
}

TEST(PortableScan, GivesTheTextsOfFloatToStr_to) {
  std::size_t differ = 0;
  for (const std::uint32_t bits : Patterns()) {
    for (const char separator : {'.', ','}) {
      const std::string portable =
          Written(realtext::detail::FloatToStrWithPortableScan_to, bits, separator);
      const std::string common = Written(realtext::FloatToStr_to, bits, separator);
      if (portable == common) continue;
      if (++differ <= 10) {
        ADD_FAILURE() << std::hex << "0x" << bits << ": \"" << portable << "\" against \"" << common
                      << "\"";
      }
    }
  }
  EXPECT_EQ(differ, 0u);
}

}  // namespace
