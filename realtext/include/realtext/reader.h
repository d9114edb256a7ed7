// SPDX-License-Identifier: MIT
// Reading singles back from text: both text forms as the writers write them, and decimal text
// in general, rounded correctly to the nearest single.
//
// What is read:
//   - the default form, always with '.': " 2.000000000E+02", "-1.500000000E+00",
//     "            +Inf", "             Nan" (its leading blanks are read nowhere else);
//   - decimal text with the settings' separator: an optional sign, digits with or without one
//     separator (at least one digit on either side of it), an optional exponent ('E' or 'e', an
//     optional sign, at least one digit): "200", "-0.1000000015", "1E10", ".5", "7.",
//     "9.999999747e-6"; any number of digits, rounded to nearest with a tie to the even single;
//   - "Inf", "Infinity" and "Nan" in any case, with an optional sign: "+Inf", "-inf", "NaN".
//     Every NaN read is quiet, and keeps the sign written before it.
//
// Neither function throws, allocates, reads past the text or raises a floating-point
// exception; each takes time in proportion to the text's length. On a refusal `value` is left
// as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "realtext/export.h"
#include "realtext/realtext.h"

namespace realtext {

enum class ReadError : std::uint8_t {
  None,
  NoDigits,      // the text ends where a digit must stand: "", "-", "1E+", " 2.5"
  BadCharacter,  // a character that cannot stand where it does: "x1", "1.2.3", "1,5" with '.'
  OutOfRange,    // the value is nonzero but rounds to zero, or beyond the largest finite single
};

struct ReadResult {
  // On success, how many characters were read. On NoDigits or BadCharacter, the offset in the
  // text where a digit was wanted or the character that does not belong stands; on OutOfRange,
  // the end of the number.
  std::size_t position = 0;
  ReadError error = ReadError::None;

  explicit operator bool() const { return error == ReadError::None; }
};

// "no digits", "bad character", "out of range"; "" for None.
REALTEXT_API std::string_view ReadErrorName(ReadError error) noexcept;

// Reads a whole text: anything left over after the number is a bad character.
REALTEXT_API ReadResult TryStrToFloat(std::string_view text, Single& value) noexcept;
REALTEXT_API ReadResult TryStrToFloat(std::string_view text, Single& value,
                                      const TFormatSettings& settings) noexcept;

// Reads the longest start of `text` that is a number, as std::from_chars does, and says where
// it ends: "1.5x" reads 1.5 and 3 characters, "1E+" reads 1 and 1 character.
REALTEXT_API ReadResult StrToFloat_prefix(std::string_view text, Single& value) noexcept;
REALTEXT_API ReadResult StrToFloat_prefix(std::string_view text, Single& value,
                                          const TFormatSettings& settings) noexcept;

}  // namespace realtext
