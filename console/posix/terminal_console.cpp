// SPDX-License-Identifier: MIT
#include "terminal_console.h"

namespace console::posix {

std::error_code TerminalConsole::Bind() {
  if (screen_.ReportsCursor()) {
    if (std::error_code error = device_.Bind()) return error;
  }
  // Asked a second time because binding the device can itself find that the terminal leaves the
  // cursor query unanswered.
  bound_ = screen_.ReportsCursor() ? static_cast<Console*>(&device_) : &plain_;
  return {};
}

std::error_code TerminalConsole::Write(std::string_view text) {
  // Without this, an operation that failed in an earlier call would be taken for this one's.
  tty_.StartCall();
  return Reported(bound_->Write(text));
}

std::error_code TerminalConsole::WriteLineEnd() {
  tty_.StartCall();
  return Reported(bound_->WriteLineEnd());
}

std::error_code TerminalConsole::ReadLine(std::string& line) {
  tty_.StartCall();
  return Reported(bound_->ReadLine(line));
}

std::error_code TerminalConsole::Reported(std::error_code error) {
  // Copied before the flush below, which may record a failed write of its own: a failed read stays
  // reported as a read.
  failed_ = tty_.FailedOperation();
  const bool at_row_start = bound_ == &device_ ? screen_.AtRowStart() : plain_.AtRowStart();
  // On success the cursor stays where the text left it.
  if (error && !at_row_start && !tty_.Gone()) {
    tty_.Append(tty_.PlainLineEnd());
    (void)tty_.Flush();  // the failure being reported is the one that counts
  }
  return error;
}

}  // namespace console::posix
