// SPDX-License-Identifier: MIT
// Uses both public headers of an installed realtext, as a user's program would.
#include <cstdio>
#include <string>

#include "realtext/realtext.h"
#include "realtext/writers.h"

int main() {
  char text[realtext::kDefaultFormLength];
  const char* end = realtext::str_real_to(text, 200.0f);
  const std::string general = realtext::FloatToStr(0.1f, realtext::TFormatSettings{','});
  std::printf("%s|%.*s|%s\n", realtext::str_real(-1.5f).c_str(), static_cast<int>(end - text), text,
              general.c_str());
  return 0;
}
