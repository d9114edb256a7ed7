// SPDX-License-Identifier: MIT
// The version of the realtext headers: the macros for the preprocessor, kVersion for code.
// Within a major version the interface stays compatible.
#pragma once

#define REALTEXT_VERSION_MAJOR 1
#define REALTEXT_VERSION_MINOR 1
#define REALTEXT_VERSION_PATCH 0
#define REALTEXT_VERSION_STRING "1.1.0"
// One number that orders versions: 10100 for 1.1.0.
#define REALTEXT_VERSION \
  (REALTEXT_VERSION_MAJOR * 10000 + REALTEXT_VERSION_MINOR * 100 + REALTEXT_VERSION_PATCH)

namespace realtext {

struct Version {
  int major;
  int minor;
  int patch;
  const char* text;
};

inline constexpr Version kVersion{REALTEXT_VERSION_MAJOR, REALTEXT_VERSION_MINOR,
                                  REALTEXT_VERSION_PATCH, REALTEXT_VERSION_STRING};

}  // namespace realtext
