// SPDX-License-Identifier: MIT
// The text forms of realtext/realtext.h without a string per value: written into the caller's
// memory, for formatting in bulk, and taken from a value's bit pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "realtext/realtext.h"

namespace realtext {

// Both forms take the value's bits as they are: neither raises a floating-point exception,
// not even for a signalling NaN, so they are safe to call while traps are enabled.
std::string str_real_bits(std::uint32_t bits);
std::string FloatToStr_bits(std::uint32_t bits, const TFormatSettings& settings);

// The same two texts written into the caller's memory, for formatting in bulk without a string
// per value. Both return the end of what they wrote. The default form is always
// kDefaultFormLength characters, and str_real_to writes nothing past them. The general form is
// at most kMaxGeneralFormLength ("-0.00009999999747"), and FloatToStr_to needs that much room
// whatever the value: it stores the text in whole words, so it may overwrite the bytes past
// the end it returns, though never past the room.
inline constexpr std::size_t kDefaultFormLength = 16;
inline constexpr std::size_t kMaxGeneralFormLength = 17;
char* str_real_to(char* out, Single value);
char* FloatToStr_to(char* out, Single value, const TFormatSettings& settings);

}  // namespace realtext
