// SPDX-License-Identifier: MIT
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

#include "shared/thread_locale.h"
#include "user_locale.h"

namespace realtext::detail {
namespace {

// The name that setlocale(LC_NUMERIC, "") would use: LC_ALL, then LC_NUMERIC, then LANG, each
// only when set and not empty.
const char* NumericLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// Owns a locale object for the length of one look-up.
class LocaleHandle {
 public:
  explicit LocaleHandle(const char* name)
      : handle_(newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name, locale_t{})) {}
  ~LocaleHandle() {
    if (handle_ != locale_t{}) freelocale(handle_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  locale_t get() const { return handle_; }

 private:
  locale_t handle_;
};

// Byte length of the first character of `text` in the encoding of the thread's locale; 0 when
// the text does not start with a complete, valid character. `text` is not empty.
std::size_t FirstCharacterLength(std::string_view text) {
  // Every encoding a locale can have keeps ASCII as single bytes. Deciding that, and the
  // single-byte encodings, without the encoding's converter matters to a statically linked
  // program, which can load the converters of only a few character sets.
  if (static_cast<unsigned char>(text.front()) < 0x80 || MB_CUR_MAX == 1) return 1;
  std::mbstate_t state{};
  const std::size_t length = std::mbrlen(text.data(), text.size(), &state);
  if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) return 0;
  return length;
}

}  // namespace

char UserDecimalSeparator() {
  // Both categories come from one name so that the symbol is read in its own encoding.
  const LocaleHandle locale(NumericLocaleName());
  if (locale.get() == locale_t{}) return '.';  // not installed or not valid: the C locale's
  const platform::ThreadLocale in_force(locale.get());
  const std::string_view symbol = nl_langinfo(RADIXCHAR);
  return !symbol.empty() && FirstCharacterLength(symbol) == 1 ? symbol.front() : '.';
}

}  // namespace realtext::detail
