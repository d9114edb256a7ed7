// SPDX-License-Identifier: MIT
// What counts as text for the fuzz targets' checks: whole, valid characters that show rather
// than act on a terminal.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace fuzz {

inline bool PrintableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// The length of the UTF-8 sequence that `lead` starts, or 0 when it starts none.
inline std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC0 && lead < 0xE0) return 2;
  if (lead >= 0xE0 && lead < 0xF0) return 3;
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  return 0;
}

// The code point of one UTF-8 character, or none when the bytes are not exactly one valid one
// (in its shortest form, and no surrogate).
inline std::optional<char32_t> DecodeOne(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = Utf8Length(lead);
  if (length == 0 || bytes.size() != length) return std::nullopt;
  constexpr unsigned kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code = lead & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (byte & 0x3Fu);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  return code;
}

// A character that shows: neither a C0 or C1 control nor DEL.
inline bool Printable(char32_t code) { return (code >= 0x20 && code < 0x7F) || code >= 0xA0; }

// Whether the bytes are nothing but printable characters: UTF-8 ones, or single bytes of an
// 8-bit set.
inline bool IsText(std::string_view bytes, bool utf8) {
  while (!bytes.empty()) {
    const std::size_t length = utf8 ? Utf8Length(static_cast<unsigned char>(bytes[0])) : 1;
    if (length == 0 || length > bytes.size()) return false;
    const std::optional<char32_t> code =
        utf8 ? DecodeOne(bytes.substr(0, length))
             : std::optional<char32_t>(static_cast<unsigned char>(bytes[0]));
    if (!code || !Printable(*code)) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

}  // namespace fuzz
