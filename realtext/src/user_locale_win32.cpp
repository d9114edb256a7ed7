// SPDX-License-Identifier: MIT
#include <windows.h>

#include "user_locale.h"

namespace realtext::detail {

char UserDecimalSeparator() {
  const LCID user = ::GetUserDefaultLCID();
  ::SetThreadLocale(user);
  // Room for a symbol of up to three bytes and its terminator; a longer one fails the call and
  // so falls back like a missing one.
  char symbol[4] = {};
  const int length = ::GetLocaleInfoA(user, LOCALE_SDECIMAL, symbol, sizeof symbol);
  if (length <= 1) return '.';  // the count includes the terminator
  // Half of a double-byte character is no separator.
  if (::IsDBCSLeadByte(static_cast<BYTE>(symbol[0]))) return '.';
  return symbol[0];
}

}  // namespace realtext::detail
