// SPDX-License-Identifier: MIT
#include "character_set.h"

#include <cwchar>
#include <langinfo.h>
#include <locale.h>

#include "thread_locale.h"

namespace console::posix {
namespace {

// The character-type locale that decides how wide a character is on the screen; the user's when
// it is UTF-8, else C.UTF-8. Owned by the bound console for the whole run.
locale_t width_locale = locale_t{};

int CellWidth(char32_t code) {
  const realtext::platform::ThreadLocale in_force(width_locale);
  return ::wcwidth(static_cast<wchar_t>(code));
}

// The character set of a locale; the text lives as long as the locale.
std::string_view Codeset(locale_t locale) {
  const realtext::platform::ThreadLocale in_force(locale);
  return nl_langinfo(CODESET);
}

bool IsUtf8(locale_t locale) {
  const std::string_view codeset = Codeset(locale);
  return codeset == "UTF-8" || codeset == "utf8";
}

}  // namespace

KeyDecoder::Encoding EncodingOf(std::string_view codeset) {
  const bool eight_bit = codeset.starts_with("ISO-8859") || codeset.starts_with("KOI8") ||
                         codeset.starts_with("CP125") || codeset.starts_with("ISO8859");
  return eight_bit ? KeyDecoder::Encoding::SingleByte : KeyDecoder::Encoding::Utf8;
}

KeyDecoder::Options UserKeyOptions() {
  KeyDecoder::Options options;
  const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{});
  options.encoding = EncodingOf(user != locale_t{} ? Codeset(user) : "");
  if (options.encoding == KeyDecoder::Encoding::SingleByte) {
    freelocale(user);
    return options;
  }
  if (user != locale_t{} && IsUtf8(user)) {
    width_locale = user;
  } else {
    if (user != locale_t{}) freelocale(user);
    width_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  }
  if (width_locale != locale_t{}) options.cell_width = CellWidth;
  return options;
}

}  // namespace console::posix
