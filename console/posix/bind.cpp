// SPDX-License-Identifier: MIT
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "console/console.h"
#include "console/device.h"
#include "plain.h"
#include "restore.h"
#include "stream.h"
#include "terminal.h"
#include "thread_locale.h"

namespace console {
namespace {

using posix::Terminal;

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

// Keys arrive in the user's character set. Terminals today send UTF-8 even when the locale is
// plain C, so only a locale that names an 8-bit set makes the bytes single characters.
KeyDecoder::Options KeyOptions() {
  KeyDecoder::Options options;
  const locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t{});
  const std::string_view codeset = user != locale_t{} ? Codeset(user) : "";
  const bool eight_bit = codeset.starts_with("ISO-8859") || codeset.starts_with("KOI8") ||
                         codeset.starts_with("CP125") || codeset.starts_with("ISO8859");
  if (eight_bit) {
    options.encoding = KeyDecoder::Encoding::SingleByte;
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

// A terminal that is known to interpret no control sequence: "dumb", or none named at all.
bool InterpretsNothing() {
  const char* name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::string_view(name) == "dumb";
}

// The terminal, drawn on as a screen of cells or, when it answers no cursor query, written to as
// plain text; with the signal handlers that restore it for as long as it is bound.
class TerminalConsole final : public Console {
 public:
  explicit TerminalConsole(Terminal::Options options)
      : terminal_(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls(), options),
        device_(terminal_),
        plain_(terminal_) {
    posix::InstallSignalHandlers();
  }
  ~TerminalConsole() override { posix::RemoveSignalHandlers(); }
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // The device's binding asks where the cursor is: a terminal that leaves that unanswered gets
  // plain text from then on.
  std::error_code Bind() {
    if (terminal_.ReportsCursor()) {
      if (std::error_code error = device_.Bind()) return error;
    }
    bound_ = terminal_.ReportsCursor() ? static_cast<Console*>(&device_) : &plain_;
    return {};
  }
  std::error_code Write(std::string_view text) override { return bound_->Write(text); }
  std::error_code WriteLineEnd() override { return bound_->WriteLineEnd(); }
  std::error_code ReadLine(std::string& line) override { return bound_->ReadLine(line); }

 private:
  Terminal terminal_;
  Device device_;
  posix::PlainConsole plain_;
  Console* bound_ = &plain_;
};

}  // namespace

std::error_code Bind(std::unique_ptr<Console>& bound) {
  // A reader that goes away makes writes fail with EPIPE, reported like any failed write,
  // instead of killing the process without a word.
  std::signal(SIGPIPE, SIG_IGN);
  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
    Terminal::Options options{KeyOptions()};
    options.query_cursor = !InterpretsNothing();
    auto terminal = std::make_unique<TerminalConsole>(options);
    if (std::error_code error = terminal->Bind()) return error;
    bound = std::move(terminal);
    return {};
  }
  bound = std::make_unique<posix::StreamConsole>(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls());
  return {};
}

void EmergencyRestore() noexcept { posix::RestoreModes(); }

}  // namespace console
