// SPDX-License-Identifier: MIT
// The console on a terminal: the device on a VT screen, or plain text for a terminal that does
// not say where its cursor is, both on the one Tty.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/device.h"
#include "plain.h"
#include "sys.h"
#include "tty.h"
#include "vt_screen.h"

namespace console::posix {

// The terminal, drawn on as a screen of cells or, when it answers no cursor query, written to as
// plain text.
class TerminalConsole : public Console {
 public:
  TerminalConsole(int input_fd, int output_fd, Sys& sys, KeyDecoder::Options keys,
                  VtScreen::Options options)
      : tty_(input_fd, output_fd, sys, keys),
        screen_(tty_, options),
        device_(screen_),
        plain_(tty_) {}
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // The device's binding asks where the cursor is: a terminal that leaves that unanswered gets
  // plain text from then on.
  [[nodiscard]] std::error_code Bind();
  std::error_code Write(std::string_view text) override;
  std::error_code WriteLineEnd() override;
  std::error_code ReadLine(std::string& line) override;
  std::optional<Operation> FailedOperation() const override { return failed_; }
  // What the signal handlers act on.
  TerminalState& State() { return tty_.State(); }

 private:
  // The failure is about to be reported on standard error, most likely this terminal too: the
  // message is to start on a row of its own, not after what the cursor's row holds.
  std::error_code Reported(std::error_code error);

  Tty tty_;
  VtScreen screen_;
  Device device_;
  PlainConsole plain_;
  Console* bound_ = &plain_;
  std::optional<Operation> failed_;
};

}  // namespace console::posix
