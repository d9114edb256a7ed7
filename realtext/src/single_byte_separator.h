// SPDX-License-Identifier: MIT
// Whether the first character of a decimal symbol, as a code page spells it, is one byte: the
// separator is one 8-bit character, and half of a longer one would make the text forms invalid
// in that code page.
#pragma once

#include <array>
#include <string_view>

namespace realtext::detail {

// A code page as Windows describes it (GetCPInfo): the longest character in bytes, and the
// ranges of bytes that start a double-byte character, inclusive, ended by an empty pair. UTF-8,
// whose characters take up to four bytes, names no ranges.
struct CodePageShape {
  unsigned max_char_size = 1;
  std::array<unsigned char, 12> lead_byte_ranges{};
};

// The separator `symbol` gives: its first byte when that is a whole character, else '.'.
// ASCII is a character of one byte in every code page Windows has for ANSI text; in the
// others, a byte from 0x80 on is one only in a double-byte code page, and only outside its lead
// bytes.
constexpr char SeparatorFromSymbol(std::string_view symbol, const CodePageShape& code_page) {
  if (symbol.empty()) return '.';
  const auto first = static_cast<unsigned char>(symbol.front());
  if (code_page.max_char_size <= 1 || first < 0x80) return symbol.front();
  bool has_ranges = false;
  for (std::size_t i = 0; i + 1 < code_page.lead_byte_ranges.size(); i += 2) {
    const unsigned char low = code_page.lead_byte_ranges[i];
    const unsigned char high = code_page.lead_byte_ranges[i + 1];
    if (low == 0 && high == 0) break;
    has_ranges = true;
    if (first >= low && first <= high) return '.';
  }
  return has_ranges ? symbol.front() : '.';
}

}  // namespace realtext::detail
