// SPDX-License-Identifier: MIT
// The terminal under both of the POSIX consoles (the screen of VT sequences and the plain one):
// its modes, the keys it sends, the bytes waiting to go to it, and whether it has hung up. The
// modes live in one state that the signal handlers read too, so there is no copy to fall out of
// step with.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/screen.h"
#include "restore.h"
#include "sys.h"

namespace console::posix {

// A lone byte that is a control (C0, DEL, or C1 in 8-bit sets) or, in UTF-8, no character at
// all would act on the terminal instead of showing.
bool Unsafe(std::string_view bytes, bool utf8);

class Tty {
 public:
  Tty(int input_fd, int output_fd, Sys& sys, KeyDecoder::Options keys);
  // Puts the user's modes back if the editor's are still in force.
  ~Tty();
  Tty(const Tty&) = delete;
  Tty& operator=(const Tty&) = delete;

  // Keys one at a time, unechoed, from EnterRaw to LeaveRaw; LeaveRaw sends what is waiting
  // and reads a cursor report still due first. Nothing to do once the terminal is gone.
  [[nodiscard]] std::error_code EnterRaw();
  [[nodiscard]] std::error_code LeaveRaw();
  // Hung up: nothing more will be read, nothing written, and there are no modes to put back.
  bool Gone() const { return state_.Modes() == TerminalModes::Gone; }
  bool Utf8() const { return keys_.encoding == KeyDecoder::Encoding::Utf8; }
  // What to send for CR LF: "\n" alone where the terminal's output processing adds the CR to
  // it (ONLCR), so that exactly one of each arrives. Known once raw mode was first switched on.
  std::string_view PlainLineEnd() const;
  // What the signal handlers act on.
  TerminalState& State() { return state_; }

  // Bytes for the terminal, sent by Flush (or dropped, once it is gone).
  void Append(std::string_view bytes) { output_ += bytes; }
  [[nodiscard]] std::error_code Flush();

  // Sends what is waiting, then hands out the next event: a key, the screen to be drawn again
  // after a stop, a new window size, or, once the terminal is gone, Closed. A read that failed
  // earlier (see NoteReadFailure) is reported first.
  [[nodiscard]] std::error_code ReadKey(Key& key);
  // Reads what the terminal has sent and feeds it to the decoder, waiting at most `timeout_ms`
  // (negative: without limit). Reads take one byte, so that nothing past the line is taken
  // from the next reader: what the user typed after Enter stays in the terminal's queue.
  [[nodiscard]] std::error_code Pump(int timeout_ms);
  // Reads whatever input is already waiting, without waiting for more, up to a line's end.
  [[nodiscard]] std::error_code TakePendingInput();
  // A read that failed where the caller could go on without it (the answer to a cursor query):
  // the next ReadKey reports it.
  void NoteReadFailure(std::error_code error);
  // A cursor report has been asked for and not come yet: LeaveRaw reads it, up to `deadline`,
  // so that it never reaches the next reader as typed text.
  void ExpectAnswer(std::chrono::steady_clock::time_point deadline) { answer_due_ = deadline; }
  void AnswerCame() { answer_due_.reset(); }
  // Which operation failed in the latest failure, and forgetting it at the start of a call.
  std::optional<Operation> FailedOperation() const { return failed_; }
  void StartCall() { failed_.reset(); }
  KeyDecoder& Decoder() { return decoder_; }
  Sys& System() { return sys_; }
  int OutputFd() const { return output_fd_; }

 private:
  std::error_code SetModes(const termios& modes);
  // Reads one byte into the decoder; end of input, or EIO from a terminal that hung up, marks it
  // gone.
  std::error_code ReadInput();
  // Reads the cursor report still due, if any; keys read meanwhile are dropped, on a path that
  // is failing anyway.
  void ReadDueAnswer();
  std::error_code Failed(Operation operation, std::error_code error);

  int input_fd_;
  int output_fd_;
  Sys& sys_;
  KeyDecoder::Options keys_;
  KeyDecoder decoder_;
  std::string output_;
  TerminalState state_;
  std::error_code read_failure_;
  std::optional<std::chrono::steady_clock::time_point> answer_due_;
  std::optional<Operation> failed_;
};

}  // namespace console::posix
