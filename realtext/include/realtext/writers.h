// SPDX-License-Identifier: MIT
// The text forms of realtext/realtext.h without a string per value: written into the caller's
// memory, for formatting in bulk, and taken from a value's bit pattern.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "realtext/export.h"
#include "realtext/realtext.h"

namespace realtext {

// Both forms take the value's bits as they are: neither raises a floating-point exception,
// not even for a signalling NaN, so they are safe to call while traps are enabled.
REALTEXT_API std::string str_real_bits(std::uint32_t bits);
REALTEXT_API std::string FloatToStr_bits(std::uint32_t bits, const TFormatSettings& settings);

// The same two texts written into the caller's memory, for formatting in bulk without a string
// per value. Both return the end of what they wrote. The default form is always
// kDefaultFormLength characters, and str_real_to writes nothing past them. The general form is
// at most kMaxGeneralFormLength ("-0.00009999999747"), and FloatToStr_to needs that much room
// whatever the value: it stores the text in whole words, so it may overwrite the bytes past
// the end it returns, though never past the room.
inline constexpr std::size_t kDefaultFormLength = 16;
inline constexpr std::size_t kMaxGeneralFormLength = 17;
REALTEXT_API char* str_real_to(char* out, Single value) noexcept;
REALTEXT_API char* FloatToStr_to(char* out, Single value, const TFormatSettings& settings) noexcept;

// Bulk writers: count values at once, the same texts as the writers above.
//
// str_real_n writes count texts of kDefaultFormLength characters back to back, exactly
// count * kDefaultFormLength bytes. FloatToStr_n writes each general-form text followed by
// `delimiter`; it needs count * (kMaxGeneralFormLength + 1) bytes of room, and like
// FloatToStr_to it may overwrite bytes of that room past the end it returns. Both return the
// end of what they wrote.
//
// They take the fastest path the processor has (SIMD where there is one, the scalar writers
// otherwise); the overloads with a BulkPath take that one, so that every path a machine has
// can be tested and timed. Asking for a path the processor or the build lacks throws
// std::invalid_argument; the writers without a BulkPath, like str_real_to and FloatToStr_to,
// throw nothing. The string forms can: they allocate.
enum class BulkPath : std::uint8_t { Scalar, Avx2, Avx512 };

// The paths this build can take on this processor, Scalar first and the fastest last.
REALTEXT_API std::vector<BulkPath> SupportedBulkPaths();
REALTEXT_API BulkPath FastestBulkPath() noexcept;
REALTEXT_API std::string_view BulkPathName(BulkPath path) noexcept;  // "scalar", "avx2", "avx512"

REALTEXT_API char* str_real_n(char* out, const Single* values, std::size_t count) noexcept;
REALTEXT_API char* str_real_n(char* out, const Single* values, std::size_t count, BulkPath path);
REALTEXT_API char* FloatToStr_n(char* out, const Single* values, std::size_t count, char delimiter,
                                const TFormatSettings& settings) noexcept;
REALTEXT_API char* FloatToStr_n(char* out, const Single* values, std::size_t count, char delimiter,
                                const TFormatSettings& settings, BulkPath path);

}  // namespace realtext
