// SPDX-License-Identifier: MIT
// The two exact text forms in which the program shows single-precision values, and the
// number-format settings they read. realtext/writers.h has the same texts written into the
// caller's memory, for bulk use, and from bit patterns.
#pragma once

#include <limits>
#include <string>

#include "realtext/export.h"

namespace realtext {

// 32-bit IEEE 754 binary32: sides, areas and the inputs of both text forms.
using Single = float;
static_assert(std::numeric_limits<Single>::is_iec559 && sizeof(Single) == 4,
              "Single must be IEEE 754 binary32");

struct TFormatSettings {
  char DecimalSeparator = '.';
};

// The run's settings; filled once at start-up by CaptureDecimalSeparator.
extern REALTEXT_API TFormatSettings DefaultFormatSettings;

// Fixed scientific form, always 16 characters: " 2.000000000E+02", "-1.500000000E+00",
// "            +Inf", "             Nan". The separator is always '.'.
REALTEXT_API std::string str_real(Single value);

// Shortest general form ("200", "0.1000000015", "1E10", "9.999999747E-6", "+Inf", "Nan"),
// with the separator of DefaultFormatSettings or of the given settings.
REALTEXT_API std::string FloatToStr(Single value);
REALTEXT_API std::string FloatToStr(Single value, const TFormatSettings& settings);

// Sets DefaultFormatSettings.DecimalSeparator from the user's locale: the first character of
// its decimal symbol, or '.' when it has none or when that character is not a single byte.
// Leaves the process's global locale as it was.
REALTEXT_API void CaptureDecimalSeparator();

}  // namespace realtext
