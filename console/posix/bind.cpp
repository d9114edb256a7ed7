// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "character_set.h"
#include "console/console.h"
#include "console/device.h"
#include "plain.h"
#include "restore.h"
#include "stream.h"
#include "tty.h"
#include "vt_screen.h"

namespace console {
namespace {

using posix::Tty;
using posix::VtScreen;

// A terminal that is known to interpret no control sequence: "dumb", or none named at all.
bool InterpretsNothing() {
  const char* name = std::getenv("TERM");
  return name == nullptr || *name == '\0' || std::string_view(name) == "dumb";
}

// The terminal multiplexers, which re-wrap their rows on a resize, name themselves in TERM:
// "screen", "tmux" and their variants ("screen-256color", "tmux-256color", "screen.xterm").
bool RewrapsRows() {
  const char* name = std::getenv("TERM");
  const std::string_view term = name != nullptr ? name : "";
  return term.starts_with("screen") || term.starts_with("tmux");
}

// The terminal, drawn on as a screen of cells or, when it answers no cursor query, written to as
// plain text; with the signal handlers that restore it for as long as it is bound.
class TerminalConsole final : public Console {
 public:
  TerminalConsole(KeyDecoder::Options keys, VtScreen::Options options)
      : tty_(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls(), keys),
        screen_(tty_, options),
        device_(screen_),
        plain_(tty_) {
    posix::InstallSignalHandlers(tty_.State());
  }
  ~TerminalConsole() override { posix::RemoveSignalHandlers(); }
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // The device's binding asks where the cursor is: a terminal that leaves that unanswered gets
  // plain text from then on.
  std::error_code Bind() {
    if (screen_.ReportsCursor()) {
      if (std::error_code error = device_.Bind()) return error;
    }
    bound_ = screen_.ReportsCursor() ? static_cast<Console*>(&device_) : &plain_;
    return {};
  }
  std::error_code Write(std::string_view text) override { return bound_->Write(text); }
  std::error_code WriteLineEnd() override { return bound_->WriteLineEnd(); }
  std::error_code ReadLine(std::string& line) override { return bound_->ReadLine(line); }

 private:
  Tty tty_;
  VtScreen screen_;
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
    VtScreen::Options options;
    options.query_cursor = !InterpretsNothing();
    options.rewraps_rows = RewrapsRows();
    auto terminal = std::make_unique<TerminalConsole>(posix::UserKeyOptions(), options);
    if (std::error_code error = terminal->Bind()) return error;
    bound = std::move(terminal);
    return {};
  }
  bound = std::make_unique<posix::StreamConsole>(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls());
  return {};
}

void EmergencyRestore() noexcept { posix::RestoreModes(); }

}  // namespace console
