// SPDX-License-Identifier: MIT
#include <windows.h>

#include <algorithm>

#include "single_byte_separator.h"
#include "user_locale.h"

namespace realtext::detail {
namespace {

// The ANSI code page's shape; one of single bytes when it cannot be read, so that only ASCII
// and the bytes of a single-byte code page get through.
CodePageShape AnsiCodePage() {
  CodePageShape shape;
  CPINFO info{};
  if (!::GetCPInfo(CP_ACP, &info)) return shape;
  shape.max_char_size = info.MaxCharSize;
  std::copy_n(info.LeadByte, std::min<std::size_t>(MAX_LEADBYTES, shape.lead_byte_ranges.size()),
              shape.lead_byte_ranges.begin());
  return shape;
}

}  // namespace

char UserDecimalSeparator() {
  const LCID user = ::GetUserDefaultLCID();
  ::SetThreadLocale(user);
  // The symbol is read as UTF-16 and spelled in the system's ANSI code page, the one the
  // program's text is in, rather than in the locale's own. The conversion may not substitute:
  // asked for ANSI text, the locale service gives '?' for a character the code page lacks
  // (U+066B in 1252), or a look-alike, neither of which is the symbol.
  wchar_t wide[8] = {};
  const int wide_length = ::GetLocaleInfoW(user, LOCALE_SDECIMAL, wide, 8);
  if (wide_length <= 1) return '.';  // the count includes the terminator
  // Room for a symbol of up to three bytes; a longer one fails the conversion and so falls back
  // like a missing one. UTF-8 takes no flags and reports no default character, and holds every
  // character.
  const UINT code_page = ::GetACP();
  const bool utf8 = code_page == CP_UTF8;
  char symbol[3] = {};
  BOOL defaulted = FALSE;
  const int length =
      ::WideCharToMultiByte(code_page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, wide_length - 1,
                            symbol, sizeof symbol, nullptr, utf8 ? nullptr : &defaulted);
  if (length <= 0 || defaulted) return '.';
  return SeparatorFromSymbol({symbol, static_cast<std::size_t>(length)}, AnsiCodePage());
}

}  // namespace realtext::detail
