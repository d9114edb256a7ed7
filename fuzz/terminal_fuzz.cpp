// SPDX-License-Identifier: MIT
// The POSIX terminal under the console device, on a system layer whose every answer comes from
// the fuzz input: reads of any bytes, EINTR, EAGAIN, hang-ups, end of input, poll time-outs,
// short and interrupted writes, any window size and any cursor report.
//
// Input: one byte of options and the window's size (see Run), then the answers to the system
// calls in the order they are made. The run is the program's own: bind, the area line, its line
// end and the wait, twice over. Checked: everything written is text, cursor positions inside the
// window, index on the bottom line or the cursor query, and text never lands past the right
// edge; a call fails exactly when a system call failed in a way that must be reported; between
// calls the terminal has its own modes; and a line read is nothing but text.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <utility>

#include "console/device.h"
#include "fuzz_input.h"
#include "posix/sys.h"
#include "posix/terminal.h"
#include "text.h"

namespace {

using console::Device;
using console::KeyDecoder;
using console::posix::Terminal;
using std::chrono::milliseconds;

// Reads the terminal's output as a terminal would, and fails on anything but the text and the
// sequences this backend may send:
//   CUP  ESC [ row ; column H   inside the window
//   IND  ESC D                  on the bottom line
//   DSR  ESC [ 6 n              the cursor position query
class OutputChecker {
 public:
  explicit OutputChecker(bool utf8) : utf8_(utf8) {}

  // The window's size, when the terminal reports one; unknown, every position is taken.
  void SetWindow(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  // After a failed write the rest of a sequence may be missing: stop reading.
  void Abandon() { abandoned_ = true; }

  // Where the terminal's cursor is, 1-based as a report has it, when that is known.
  std::optional<std::pair<int, int>> Position() const {
    if (!row_ || !column_ || columns_ == 0) return std::nullopt;
    return std::pair{*row_ + 1, std::min(*column_, columns_ - 1) + 1};
  }
  // The input may have told the backend the cursor is anywhere: judge its moves only from the
  // next cursor position on.
  void Forget() {
    row_.reset();
    column_.reset();
  }

  void Take(std::string_view bytes) {
    if (abandoned_) return;
    for (const char c : bytes) TakeByte(static_cast<unsigned char>(c));
  }

  void CheckComplete() const {
    if (abandoned_) return;
    fuzz::Require(state_ == State::Text && character_.empty(),
                  "the output ends with no sequence or character half-written");
  }

 private:
  enum class State { Text, Escape, Csi };

  void TakeByte(unsigned char byte) {
    switch (state_) {
      case State::Text:
        return TakeText(byte);
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          parameters_.clear();
          return;
        }
        fuzz::Require(byte == 'D', "ESC starts only a CSI sequence or an index");
        Index();
        state_ = State::Text;
        return;
      case State::Csi:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          parameters_ += static_cast<char>(byte);
          fuzz::Require(parameters_.size() <= 16, "a sequence's parameters stay short");
          return;
        }
        if (byte == 'H') {
          CursorPosition();
        } else {
          fuzz::Require(byte == 'n' && parameters_ == "6",
                        "the only CSI sequences are the cursor position and its query");
        }
        state_ = State::Text;
        return;
    }
  }

  void TakeText(unsigned char byte) {
    if (!character_.empty() || (utf8_ && byte >= 0x80)) {
      character_ += static_cast<char>(byte);
      const std::size_t length = fuzz::Utf8Length(static_cast<unsigned char>(character_[0]));
      fuzz::Require(length > 1, "a character starts with a lead byte");
      if (character_.size() < length) return;
      fuzz::Require(fuzz::IsText(character_, true), "text is whole, printable characters");
      character_.clear();
      return Cell();
    }
    if (byte == 0x1b) {
      state_ = State::Escape;
      return;
    }
    fuzz::Require(fuzz::Printable(byte), "no control byte is written but ESC");
    Cell();
  }

  // One character shown: the cursor moves right, into a pending wrap after the last column.
  void Cell() {
    if (!column_) return;
    fuzz::Require(columns_ == 0 || *column_ < columns_,
                  "no character is written past the right edge, where it would wrap");
    ++*column_;
  }

  void CursorPosition() {
    const std::size_t split = parameters_.find(';');
    fuzz::Require(split != std::string::npos && split > 0 && split + 1 < parameters_.size() &&
                      parameters_.find(';', split + 1) == std::string::npos,
                  "a cursor position has a row and a column");
    const int row = std::stoi(parameters_.substr(0, split));
    const int column = std::stoi(parameters_.substr(split + 1));
    fuzz::Require(row >= 1 && column >= 1, "a cursor position counts from 1");
    fuzz::Require(rows_ == 0 || (row <= rows_ && column <= columns_),
                  "a cursor position lies inside the window");
    row_ = row - 1;
    column_ = column - 1;
  }

  void Index() {
    if (row_ && rows_ != 0) {
      fuzz::Require(*row_ == rows_ - 1, "an index is sent on the bottom line, where it scrolls");
    }
    if (column_ && columns_ != 0) {
      fuzz::Require(*column_ < columns_, "an index is sent with no wrap pending");
    }
  }

  bool utf8_;
  int columns_ = 0;
  int rows_ = 0;
  bool abandoned_ = false;
  State state_ = State::Text;
  std::string parameters_;
  std::string character_;
  std::optional<int> row_;     // where the cursor is, once a cursor position has said so
  std::optional<int> column_;  // the same; the window's width while a wrap is pending
};

// The system layer, answering from the fuzz input. Each answer that does not end the run takes
// at least one byte of input, and an input that has run out reads as end of input, so every
// run ends.
class FuzzSys final : public console::posix::Sys {
 public:
  FuzzSys(fuzz::Input& input, OutputChecker& checker) : input_(input), checker_(checker) {
    modes.c_iflag = ICRNL | IXON;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
    modes.c_cc[VMIN] = 1;
    original = modes;
  }

  // The window's size, or none for a terminal whose size cannot be read; `failing`: the call
  // fails, rather than answering 0 by 0.
  void SetWindow(std::optional<winsize> size, bool failing) {
    window_ = size;
    window_fails_ = failing;
  }

  // Whether a system call failed, since the last StartCall, in a way the caller must report.
  void StartCall() { failed_ = false; }
  bool Failed() const { return failed_; }

  ssize_t Read(int, void* buffer, std::size_t size) override {
    if (input_.Empty()) return 0;
    switch (const unsigned choice = input_.Byte() % 16u) {
      case 10:
        return Error(EINTR);
      case 11:
        return Error(EAGAIN);
      case 12:
        return Error(EIO);  // the terminal hung up
      case 13:
        return 0;
      case 14:
        failed_ = true;
        return Error(EBADF);
      case 15: {
        // A cursor report, whether or not one was asked for: the true position, or any numbers.
        const std::optional<std::pair<int, int>> position = checker_.Position();
        std::pair<unsigned, unsigned> numbers;
        if (position && (input_.Byte() & 1) == 0) {
          numbers = {static_cast<unsigned>(position->first),
                     static_cast<unsigned>(position->second)};
        } else {
          numbers = {input_.Word() + input_.Byte(), input_.Word() + input_.Byte()};
          checker_.Forget();
        }
        const std::string report =
            "\x1b[" + std::to_string(numbers.first) + ';' + std::to_string(numbers.second) + 'R';
        return Deliver(buffer, size, report);
      }
      default: {
        const std::string_view bytes = input_.Bytes(1 + choice * 7);
        if (bytes.find('\x1b') != std::string_view::npos) checker_.Forget();
        return Deliver(buffer, size, bytes);
      }
    }
  }

  ssize_t Write(int, const void* buffer, std::size_t size) override {
    std::size_t count = size;
    if (!input_.Empty()) {
      switch (input_.Byte() % 16u) {
        case 11:
        case 12:
          count = 1 + input_.Byte() % size;
          break;
        case 13:
        case 14:
          return Error(EINTR);
        case 15:
          failed_ = true;
          checker_.Abandon();
          return Error(EIO);
        default:
          break;
      }
    }
    // A write that makes no progress is no answer here: the writers retry it without end.
    checker_.Take({static_cast<const char*>(buffer), count});
    return static_cast<ssize_t>(count);
  }

  int PollInput(int, int timeout_ms) override {
    if (input_.Empty()) return 1;  // the read then finds end of input
    const unsigned choice = input_.Byte() % 16u;
    if (choice >= 10 && choice <= 12 && timeout_ms >= 0) {
      now_ += milliseconds{timeout_ms};
      return 0;
    }
    // Some of the time allowed passes first.
    now_ += milliseconds{timeout_ms >= 0 ? input_.Byte() % (timeout_ms + 1) : input_.Byte()};
    if (choice == 13 || choice == 14) return Error(EINTR);
    if (choice == 15) {
      failed_ = true;
      return Error(EBADF);
    }
    return 1;
  }

  int GetAttributes(int, termios& attributes) override {
    attributes = modes;
    return 0;
  }
  int SetAttributes(int, int, const termios& attributes) override {
    modes = attributes;
    return 0;
  }

  int GetWindowSize(int, winsize& size) override {
    if (window_) {
      size = *window_;
      return 0;
    }
    if (window_fails_) return Error(ENOTTY);
    size = winsize{};
    return 0;
  }

  off_t Seek(int, off_t, int) override { return Error(ESPIPE); }
  std::chrono::steady_clock::time_point Now() override { return now_; }

  termios modes{};
  termios original{};

 private:
  static int Error(int code) {
    errno = code;
    return -1;
  }
  static ssize_t Deliver(void* buffer, std::size_t size, std::string_view bytes) {
    const std::size_t n = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    return static_cast<ssize_t>(n);
  }

  fuzz::Input& input_;
  OutputChecker& checker_;
  std::optional<winsize> window_;
  bool window_fails_ = false;
  bool failed_ = false;
  std::chrono::steady_clock::time_point now_{};
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Checks a device call's result against what the system layer did; false when it failed.
bool Checked(std::error_code error, FuzzSys& sys) {
  fuzz::Require(static_cast<bool>(error) == sys.Failed(),
                "a call fails exactly when a system call failed");
  fuzz::Require(SameModes(sys.modes, sys.original),
                "between calls the terminal has the modes it had");
  sys.StartCall();
  return !error;
}

// Input: options (bit 0: an 8-bit character set; bit 1: the size cannot be read, and bit 2
// then says whether the call fails or answers 0 by 0; bit 3: sizes up to 65535, not small ones),
// the width and the height, then the system calls' answers.
void Run(fuzz::Input& input) {
  const std::uint8_t options = input.Byte();
  const bool utf8 = (options & 1) == 0;
  const bool large = (options & 8) != 0;
  const int columns = large ? input.Range(1, 65535) : input.Range(1, 100);
  const int rows = large ? input.Range(1, 65535) : input.Range(1, 40);

  OutputChecker checker(utf8);
  FuzzSys sys(input, checker);
  if ((options & 2) == 0) {
    sys.SetWindow(
        winsize{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0},
        false);
    checker.SetWindow(columns, rows);
  } else {
    sys.SetWindow(std::nullopt, (options & 4) != 0);
  }

  Terminal::Options terminal_options;
  terminal_options.keys.encoding =
      utf8 ? KeyDecoder::Encoding::Utf8 : KeyDecoder::Encoding::SingleByte;
  bool ended_cleanly = true;
  {
    Terminal terminal(0, 1, sys, terminal_options);
    Device device(terminal);
    sys.StartCall();
    if (Checked(device.Bind(), sys)) {
      for (int round = 0; round < 2 && ended_cleanly; ++round) {
        std::string line;
        ended_cleanly = Checked(device.Write(" 2.000000000E+02"), sys) &&
                        Checked(device.WriteLineEnd(), sys) && Checked(device.ReadLine(line), sys);
        fuzz::Require(fuzz::IsText(line, utf8), "a line read is nothing but text");
      }
    }
  }
  fuzz::Require(SameModes(sys.modes, sys.original), "the terminal is left as it was found");
  checker.CheckComplete();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Run(input);
  return 0;
}
