// SPDX-License-Identifier: MIT
// An independent reference for the two text forms of realtext, built only from the C library's
// printf and from plain edits of its text. It shares no code with realtext: a fault common to
// both would need glibc's printf to have it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

// The default form of a binary32 bit pattern, any of the 2^32: the sign from the sign bit,
// then printf's "%.9E" of the exact value widened to double. glibc prints the exact binary
// value and rounds it once, ties to the even digit in the default rounding mode. Non-finite
// patterns never reach printf or any floating-point operation, so a signalling NaN raises
// nothing. Independent of the process's locale. Throws std::logic_error if printf's text is
// not of the expected shape.
std::string ReferenceDefault(std::uint32_t bits);

// The general form, made by applying the six edit steps to `default_form`, which must be a
// text ReferenceDefault returned; `separator` replaces the decimal point.
std::string GeneralFromDefault(std::string_view default_form, char separator);

// GeneralFromDefault(ReferenceDefault(bits), separator).
std::string ReferenceGeneral(std::uint32_t bits, char separator);

}  // namespace reference
