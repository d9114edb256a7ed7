#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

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

// Byte length of the first character of `text` in the encoding of `locale`; 0 when the text
// does not start with a complete, valid character.
std::size_t FirstCharacterLength(std::string_view text, locale_t locale) {
  // The character type of the numeric locale's own encoding decides, so LC_CTYPE is taken from
  // the same name; uselocale changes only this thread's locale, and only for this call.
  const locale_t previous = uselocale(locale);
  std::mbstate_t state{};
  const std::size_t length = std::mbrlen(text.data(), text.size(), &state);
  uselocale(previous);
  if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) return 0;
  return length;
}

}  // namespace

char UserDecimalSeparator() {
  // Both categories come from one name so that the symbol is read in its own encoding.
  const LocaleHandle locale(NumericLocaleName());
  if (locale.get() == locale_t{}) return '.';  // not installed or not valid: the C locale's
  const std::string_view symbol = nl_langinfo_l(RADIXCHAR, locale.get());
  if (symbol.empty() || FirstCharacterLength(symbol, locale.get()) != 1) return '.';
  return symbol.front();
}

}  // namespace realtext::detail
