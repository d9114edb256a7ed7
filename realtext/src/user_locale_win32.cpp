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
  // Room for a symbol of up to three bytes and its terminator; a longer one fails the call and
  // so falls back like a missing one. The symbol is spelled in the system's ANSI code page, the
  // one the program's text is in, rather than in the locale's own.
  char symbol[4] = {};
  const int length =
      ::GetLocaleInfoA(user, LOCALE_SDECIMAL | LOCALE_USE_CP_ACP, symbol, sizeof symbol);
  if (length <= 1) return '.';  // the count includes the terminator
  return SeparatorFromSymbol({symbol, static_cast<std::size_t>(length - 1)}, AnsiCodePage());
}

}  // namespace realtext::detail
