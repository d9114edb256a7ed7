// SPDX-License-Identifier: MIT
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <unistd.h>

#include "character_set.h"
#include "console/console.h"
#include "restore.h"
#include "stream.h"
#include "terminal_console.h"

namespace console {
namespace {

using posix::TerminalConsole;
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

// With the signal handlers that restore the terminal for as long as it is bound.
class BoundTerminal final : public TerminalConsole {
 public:
  BoundTerminal(KeyDecoder::Options keys, VtScreen::Options options)
      : TerminalConsole(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls(), keys, options) {
    posix::InstallSignalHandlers(State());
  }
  ~BoundTerminal() override { posix::RemoveSignalHandlers(); }
  BoundTerminal(const BoundTerminal&) = delete;
  BoundTerminal& operator=(const BoundTerminal&) = delete;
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
    auto terminal = std::make_unique<BoundTerminal>(posix::UserKeyOptions(), options);
    if (std::error_code error = terminal->Bind()) return error;
    bound = std::move(terminal);
    return {};
  }
  bound = std::make_unique<posix::StreamConsole>(STDIN_FILENO, STDOUT_FILENO, posix::SystemCalls());
  return {};
}

void EmergencyRestore() noexcept { posix::RestoreModes(); }

}  // namespace console
