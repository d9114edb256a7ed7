// SPDX-License-Identifier: MIT
#include "tty.h"

#include <cerrno>

namespace console::posix {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool SameInputModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace

bool Unsafe(std::string_view bytes, bool utf8) {
  const auto first = bytes.empty() ? 0u : static_cast<unsigned char>(bytes.front());
  return bytes.empty() || (bytes.size() == 1 && (first < 0x20 || first == 0x7F ||
                                                 (first >= 0x80 && (utf8 || first < 0xA0))));
}

Tty::Tty(int input_fd, int output_fd, Sys& sys, KeyDecoder::Options keys)
    : input_fd_(input_fd), output_fd_(output_fd), sys_(sys), keys_(keys), decoder_(keys) {
  state_.fd = input_fd;
}

Tty::~Tty() {
  if (state_.Modes() == TerminalModes::Raw) {
    (void)Flush();
    if (!Gone() && !SetModes(state_.user)) state_.Set(TerminalModes::User);
  }
}

std::error_code Tty::SetModes(const termios& modes) {
  // TCSANOW: keys typed before the switch stay queued, where TCSAFLUSH would throw them away.
  if (sys_.SetAttributes(input_fd_, TCSANOW, modes) != 0) return LastError();
  // tcsetattr succeeds when any one change took effect; read back to see that all did.
  termios now{};
  if (sys_.GetAttributes(input_fd_, now) != 0) return LastError();
  if (!SameInputModes(now, modes)) return std::make_error_code(std::errc::operation_not_supported);
  return {};
}

std::error_code Tty::EnterRaw() {
  const TerminalModes modes = state_.Modes();
  if (modes == TerminalModes::Raw || modes == TerminalModes::Gone) return {};
  if (modes == TerminalModes::Unknown) {
    if (sys_.GetAttributes(input_fd_, state_.user) != 0) return LastError();
    termios raw = state_.user;
    // Keys one at a time, unechoed: the device draws what it accepts itself. Ctrl-C, Ctrl-Z and
    // Ctrl-\ keep their signals (ISIG stays on); Enter arrives as "\r" (no ICRNL).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    state_.raw = raw;
  }
  state_.Set(TerminalModes::Raw);
  if (std::error_code error = SetModes(state_.raw)) {
    (void)SetModes(state_.user);
    state_.Set(TerminalModes::User);
    return error;
  }
  return {};
}

std::error_code Tty::LeaveRaw() {
  const std::error_code flushed = Flush();
  ReadDueAnswer();
  // Gone, the modes went with the terminal: there is nothing to put back, and the state tells
  // the handlers not to try either.
  if (state_.Modes() != TerminalModes::Raw) return Gone() ? std::error_code{} : flushed;
  const std::error_code restored = SetModes(state_.user);
  if (!restored) state_.Set(TerminalModes::User);
  return flushed ? flushed : restored;
}

std::string_view Tty::PlainLineEnd() const {
  const termios& user = state_.user;
  const bool adds_cr = (user.c_oflag & OPOST) != 0 && (user.c_oflag & ONLCR) != 0;
  return adds_cr ? "\n" : "\r\n";
}

std::error_code Tty::Failed(Operation operation, std::error_code error) {
  if (error) failed_ = operation;
  return error;
}

std::error_code Tty::Flush() {
  if (Gone()) output_.clear();
  if (output_.empty()) return {};
  const std::error_code error = WriteAll(sys_, output_fd_, output_);
  output_.clear();
  if (error == std::error_code(EIO, std::generic_category()) && sys_.HungUp(output_fd_)) {
    // Nobody is left to see the output: the hang-up ends input, it is no failure of ours.
    state_.Set(TerminalModes::Gone);
    return {};
  }
  return Failed(Operation::Write, error);
}

void Tty::NoteReadFailure(std::error_code error) {
  if (!read_failure_) read_failure_ = error;
}

void Tty::ReadDueAnswer() {
  while (answer_due_ && !Gone()) {
    if (decoder_.TakeCursorReport()) break;
    const auto now = sys_.Now();
    if (now >= *answer_due_) break;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*answer_due_ - now);
    const int ready = sys_.PollInput(input_fd_, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    std::error_code error = ready < 0 ? LastError() : std::error_code{};
    if (ready == 0) {
      decoder_.Elapse(std::chrono::duration_cast<std::chrono::milliseconds>(sys_.Now() - now));
    } else if (ready > 0) {
      error = ReadInput();
    }
    if (error) {
      NoteReadFailure(error);
      break;
    }
  }
  answer_due_.reset();
}

std::error_code Tty::Pump(int timeout_ms) {
  // Outside the foreground group a read does what a cooked one would, at once: it stops the
  // process until it is in the foreground, or fails (SIGTTIN ignored, or a group no shell
  // controls). A poll would wait for a key that is not the program's to read.
  if (timeout_ms < 0 && !sys_.InForeground(input_fd_)) return Failed(Operation::Read, ReadInput());
  const auto start = sys_.Now();
  const int ready = sys_.PollInput(input_fd_, timeout_ms);
  if (ready < 0) return errno == EINTR ? std::error_code{} : Failed(Operation::Read, LastError());
  if (ready == 0) {
    decoder_.Elapse(std::chrono::duration_cast<std::chrono::milliseconds>(sys_.Now() - start));
    return {};
  }
  return Failed(Operation::Read, ReadInput());
}

std::error_code Tty::TakePendingInput() {
  while (!Gone() && !decoder_.HoldsLineEnd()) {
    const int ready = sys_.PollInput(input_fd_, 0);
    if (ready < 0) return errno == EINTR ? std::error_code{} : Failed(Operation::Read, LastError());
    if (ready == 0) return {};
    if (std::error_code error = ReadInput()) return Failed(Operation::Read, error);
  }
  return {};
}

std::error_code Tty::ReadInput() {
  char byte = 0;
  const ssize_t count = sys_.Read(input_fd_, &byte, 1);
  if (count > 0) {
    decoder_.Feed({&byte, 1});
    return {};
  }
  if (count < 0) {
    const std::error_code error = LastError();
    if (errno == EINTR || errno == EAGAIN) return {};
    // EIO is also what a process outside the terminal's foreground gets, with SIGTTIN ignored,
    // and what a failing device answers: only the terminal can tell a hang-up from those.
    if (errno != EIO || !sys_.HungUp(input_fd_)) return error;
  }
  // In raw mode a read returns at least one byte until the terminal hangs up; then it reads as
  // end of input, or fails with EIO.
  state_.Set(TerminalModes::Gone);
  decoder_.Elapse(keys_.escape_timeout);  // nothing more will complete a sequence
  return {};
}

std::error_code Tty::ReadKey(Key& key) {
  if (std::error_code error = Flush()) return error;
  for (;;) {
    if (read_failure_) return Failed(Operation::Read, read_failure_);
    if (TakeResumed()) {
      key = {KeyCode::Redraw, {}};
      return {};
    }
    if (TakeResized()) {
      key = {KeyCode::Resize, {}};
      return {};
    }
    if (std::optional<Key> next = decoder_.Next()) {
      key = *next;
      return {};
    }
    if (Gone()) {
      key = {KeyCode::Closed, {}};
      return {};
    }
    const std::optional<std::chrono::milliseconds> left = decoder_.TimeLeft();
    if (std::error_code error = Pump(left ? static_cast<int>(left->count()) : -1)) return error;
  }
}

}  // namespace console::posix
