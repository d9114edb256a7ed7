// SPDX-License-Identifier: MIT
// Uses the public headers of an installed realtext, as a user's program would, compiled as the
// C++17 its project asks for.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "realtext/reader.h"
#include "realtext/realtext.h"
#include "realtext/version.h"
#include "realtext/writers.h"

static_assert(__cplusplus == 201703L,
              "the consumer asked for C++17, and realtext must not raise it");

int main() {
  char text[realtext::kDefaultFormLength];
  const char* end = realtext::str_real_to(text, 200.0f);
  const std::string general = realtext::FloatToStr(0.1f, realtext::TFormatSettings{','});
  realtext::Single read = 0;
  if (!realtext::TryStrToFloat(std::string_view(text, static_cast<std::size_t>(end - text)), read,
                               realtext::TFormatSettings{})) {
    return 1;
  }
  std::printf("%s|%.*s|%s|%s|%s\n", realtext::str_real(-1.5f).c_str(), static_cast<int>(end - text),
              text, general.c_str(),
              realtext::FloatToStr(read, realtext::TFormatSettings{}).c_str(),
              realtext::kVersion.text);
  return 0;
}
