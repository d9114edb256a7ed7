// SPDX-License-Identifier: MIT
// What the headers promise a consumer beside the texts: the version they carry, and the writers
// that throw nothing, whose callers may rely on it.
#include <cstddef>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "realtext/version.h"
#include "realtext/writers.h"

namespace {

TEST(Version, HeadersCarryTheProjectsVersion) {
  EXPECT_STREQ(REALTEXT_VERSION_STRING, SHAPES_PROJECT_VERSION);
  const std::string text = std::to_string(realtext::kVersion.major) + "." +
                           std::to_string(realtext::kVersion.minor) + "." +
                           std::to_string(realtext::kVersion.patch);
  EXPECT_EQ(text, SHAPES_PROJECT_VERSION);
  EXPECT_STREQ(realtext::kVersion.text, SHAPES_PROJECT_VERSION);
  EXPECT_EQ(REALTEXT_VERSION,
            REALTEXT_VERSION_MAJOR * 10000 + REALTEXT_VERSION_MINOR * 100 + REALTEXT_VERSION_PATCH);
}

// The writers into the caller's memory throw nothing; the string forms and the bulk writers
// given a path may.
using realtext::BulkPath;
using realtext::Single;
using realtext::TFormatSettings;
using std::declval;
static_assert(noexcept(realtext::str_real_to(declval<char*>(), Single{})));
static_assert(noexcept(realtext::FloatToStr_to(declval<char*>(), Single{}, TFormatSettings{})));
static_assert(noexcept(realtext::str_real_n(declval<char*>(), declval<const Single*>(),
                                            std::size_t{})));
static_assert(noexcept(realtext::FloatToStr_n(declval<char*>(), declval<const Single*>(),
                                              std::size_t{}, ' ', TFormatSettings{})));
static_assert(noexcept(realtext::FastestBulkPath()));
static_assert(noexcept(realtext::BulkPathName(BulkPath::Scalar)));
static_assert(!noexcept(realtext::str_real(Single{})));
static_assert(!noexcept(realtext::str_real_n(declval<char*>(), declval<const Single*>(),
                                             std::size_t{}, BulkPath::Avx2)));

}  // namespace
