// SPDX-License-Identifier: MIT
// The POSIX terminal under the console, on a system layer whose every answer comes from the fuzz
// input: reads of any bytes, EINTR, EAGAIN, hang-ups, end of input, poll time-outs, short,
// interrupted and empty writes, a window that is resized during the run (with the signal that
// says so), a size that cannot be read always or only some of the time, and any cursor report.
//
// Input: one byte of options, the window's size and the cursor's cell (see Run), then the
// answers to the system calls in the order they are made. The run is the program's own: bind
// (the device when the terminal answers the cursor query, plain text when it does not or is never
// to be asked), the area line, its line end and the wait, twice over.
//
// Checked on the device: everything written is text, cursor positions inside the window as last
// read, erases to the end of the row or the window, index on its bottom line with no wrap
// pending, the cursor query, and text past the right edge only by the terminal's own wrap; the
// far corner is sent only to measure a window whose size could not be read, is followed by the
// query, and the cursor is put straight back where the terminal had reported it. Checked on
// plain text: nothing but text, a line end as CR LF (LF alone where the terminal adds the CR),
// and backspace, space, backspace taking back a character echoed on the line. Always: a call
// fails exactly when a system call failed in a way that must be reported (a write that takes
// nothing fails after three more tries, each after a 1 ms pause; a hang-up is no failure, an EIO
// from the terminal is one only when the terminal says it has not hung up, and a read failing
// while a write awaits the cursor report is the next line read's to report); between calls the
// terminal has its own modes unless it hung up; and a line read is nothing but text.
//
// Every character counts as one cell.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <termios.h>
#include <utility>

#include "console/console.h"
#include "console/device.h"
#include "fuzz_input.h"
#include "posix/plain.h"
#include "posix/restore.h"
#include "posix/sys.h"
#include "posix/tty.h"
#include "posix/vt_screen.h"
#include "terminal_model.h"
#include "text.h"

namespace {

using console::Device;
using console::KeyDecoder;
using console::posix::PlainConsole;
using console::posix::Tty;
using console::posix::VtScreen;
using fuzz::Cell;
using fuzz::OutputChecker;
using std::chrono::milliseconds;

// Stands in for the signal the kernel sends a process when its terminal's window changes size:
// only the console's own handler of it, without those of the ending signals, which would get in
// the way of the fuzzer's own.
void FollowResizes() {
  static const bool installed = [] {
    static console::posix::TerminalState none;
    console::posix::InstallSignalHandlers(none);
    struct sigaction resize {};
    sigaction(SIGWINCH, nullptr, &resize);
    console::posix::RemoveSignalHandlers();
    sigaction(SIGWINCH, &resize, nullptr);
    return true;
  }();
  (void)installed;
  // A run that ended with a resize unseen leaves it to nobody.
  (void)console::posix::TakeResized();
  console::posix::DrainWakeDescriptor();
}

// The system layer, answering from the fuzz input. Each answer that does not end the run takes
// at least one byte of input, and an input that has run out reads as end of input, so every
// run ends.
class FuzzSys final : public console::posix::Sys {
 public:
  enum class Size { Readable, SometimesUnreadable, Unreadable };

  FuzzSys(fuzz::Input& input, OutputChecker& checker, bool onlcr, bool large)
      : input_(input), checker_(checker), large_(large) {
    modes.c_iflag = ICRNL | IXON;
    modes.c_oflag = OPOST | (onlcr ? ONLCR : 0);
    modes.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
    modes.c_cc[VMIN] = 1;
    original = modes;
  }

  // The window's size, and whether reading it fails (`failing`) or answers 0 when it cannot be
  // read.
  void SetWindow(int columns, int rows, Size size, bool failing) {
    columns_ = columns;
    rows_ = rows;
    size_ = size;
    size_fails_ = failing;
    checker_.Terminal().Resize(columns, rows);
  }

  // Whether a system call failed, since the last StartCall, in a way the caller must report. A
  // write reports only its own failures: one in reading the terminal's answer is the next line
  // read's to report, and stays due until one has.
  void StartCall() { write_failed_ = false; }
  bool Failed(bool reading) {
    const bool failed = write_failed_ || (reading && read_failed_);
    if (reading) read_failed_ = false;
    return failed;
  }
  // Once the terminal has hung up, it has no modes to put back.
  bool Gone() const { return hung_up_; }

  ssize_t Read(int, void* buffer, std::size_t size) override {
    if (!queued_.empty()) return Deliver(buffer, size, std::exchange(queued_, {}));
    if (input_.Empty()) return HangUp(0);
    switch (const unsigned choice = input_.Byte() % 16u) {
      case 10:
        return Error(EINTR);
      case 11:
        return Error(EAGAIN);
      case 12:
        // A hang-up, or a read from outside the terminal's foreground group or of a failing
        // device, which only the terminal's own poll tells apart.
        if ((input_.Byte() & 1) != 0) return HangUp(Error(EIO));
        read_failed_ = true;
        eio_settled_ = true;
        return Error(EIO);
      case 13:
        return HangUp(0);
      case 14:
        read_failed_ = true;
        return Error(EBADF);
      case 15: {
        // A cursor report, whether or not one was asked for: the true position, or any numbers.
        Cell cell = checker_.Terminal().Where();
        if ((input_.Byte() & 1) != 0) {
          cell = {static_cast<int>(input_.Word() + input_.Byte()) - 1,
                  static_cast<int>(input_.Word() + input_.Byte()) - 1};
        }
        checker_.Reported(cell);
        const std::string report =
            "\x1b[" + std::to_string(cell.row + 1) + ';' + std::to_string(cell.column + 1) + 'R';
        return Deliver(buffer, size, report);
      }
      default: {
        const std::string_view bytes = input_.Bytes(1 + choice * 7);
        if (bytes.empty()) return HangUp(0);  // the input ran out
        checker_.Received(bytes);
        return Deliver(buffer, size, bytes);
      }
    }
  }

  ssize_t Write(int, const void* buffer, std::size_t size) override {
    fuzz::Require(!pause_due_, "a write that took nothing is tried again only after a pause");
    std::size_t count = size;
    if (!input_.Empty()) {
      switch (input_.Byte() % 16u) {
        case 9:
        case 10:
          // Takes nothing; the fourth time in a row, the writer gives up.
          if (++stalls_ > 3) WriteFailed();
          pause_due_ = stalls_ <= 3;
          return 0;
        case 11:
        case 12:
          count = 1 + input_.Byte() % size;
          break;
        case 13:
        case 14:
          return Error(EINTR);
        case 15:
          stalls_ = 0;
          WriteFailed();
          return Error(EIO);
        default:
          break;
      }
    }
    stalls_ = 0;
    checker_.Take({static_cast<const char*>(buffer), count});
    return static_cast<ssize_t>(count);
  }

  int PollInput(int, int timeout_ms) override {
    if (!queued_.empty()) return 1;
    if (input_.Empty()) return 1;  // the read then finds end of input
    const unsigned choice = input_.Byte() % 16u;
    if (choice >= 10 && choice <= 12 && timeout_ms >= 0) {
      now_ += milliseconds{timeout_ms};
      return 0;
    }
    // Some of the time allowed passes first.
    now_ += milliseconds{timeout_ms >= 0 ? input_.Byte() % (timeout_ms + 1) : input_.Byte()};
    if (choice == 9) {
      Resize();
      return Error(EINTR);  // the signal ends the wait
    }
    if (choice == 13 || choice == 14) return Error(EINTR);
    if (choice == 15) {
      read_failed_ = true;
      return Error(EBADF);
    }
    return 1;
  }

  bool HungUp(int) override {
    if (!hung_up_ && !eio_settled_ && (input_.Empty() || (input_.Byte() & 1) != 0)) HangUp(0);
    if (hung_up_ && unexplained_write_) write_failed_ = false;  // the write it explains
    eio_settled_ = false;
    unexplained_write_ = false;
    return hung_up_;
  }
  bool InForeground(int) override { return true; }

  int GetAttributes(int, termios& attributes) override {
    attributes = modes;
    return 0;
  }
  int SetAttributes(int, int, const termios& attributes) override {
    modes = attributes;
    return 0;
  }

  int GetWindowSize(int, winsize& size) override {
    const unsigned choice = input_.Byte() % 8u;
    if (choice == 7) Resize();  // just before it is read
    const bool unreadable = size_ == Size::Unreadable ||
                            (size_ == Size::SometimesUnreadable && (choice == 5 || choice == 6));
    if (!unreadable) {
      size =
          winsize{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0, 0};
      checker_.SizeRead(columns_, rows_);
      return 0;
    }
    checker_.SizeRead(0, 0);
    if (size_ == Size::Unreadable ? size_fails_ : choice == 5) return Error(ENOTTY);
    // No size, or half of one.
    size = winsize{};
    if ((choice & 1) != 0) size.ws_col = static_cast<unsigned short>(columns_);
    return 0;
  }

  off_t Seek(int, off_t, int) override { return Error(ESPIPE); }
  std::chrono::steady_clock::time_point Now() override { return now_; }
  void Pause(milliseconds duration) override {
    fuzz::Require(pause_due_, "a pause follows only a write that took nothing");
    fuzz::Require(duration == milliseconds{1}, "a write that took nothing waits 1 ms");
    pause_due_ = false;
    now_ += duration;
  }

  termios modes{};
  termios original{};

 private:
  static int Error(int code) {
    errno = code;
    return -1;
  }
  // What a read has no room for stays queued for the next, as in the terminal's input queue: the
  // backend reads a byte at a time, and a cursor report is sent whole.
  ssize_t Deliver(void* buffer, std::size_t size, std::string_view bytes) {
    const std::size_t n = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    queued_ = bytes.substr(n);
    return static_cast<ssize_t>(n);
  }

  // A read that finds the terminal gone.
  ssize_t HangUp(ssize_t result) {
    hung_up_ = true;
    return result;
  }
  // A failed write is the caller's to report, unless the terminal, asked right after, says it
  // has hung up.
  void WriteFailed() {
    checker_.Abandon();
    if (hung_up_) return;
    write_failed_ = true;
    unexplained_write_ = true;
  }

  // The window takes a new size, and the process is told as the kernel tells it.
  void Resize() {
    columns_ = large_ ? input_.Range(1, 65535) : input_.Range(1, 100);
    rows_ = large_ ? input_.Range(1, 65535) : input_.Range(1, 40);
    checker_.Terminal().Resize(columns_, rows_);
    std::raise(SIGWINCH);
    console::posix::DrainWakeDescriptor();
  }

  fuzz::Input& input_;
  OutputChecker& checker_;
  std::string queued_;  // sent by the terminal, not read yet
  bool large_;
  int columns_ = 1;
  int rows_ = 1;
  Size size_ = Size::Readable;
  bool size_fails_ = false;
  bool read_failed_ = false;
  bool write_failed_ = false;
  bool eio_settled_ = false;        // the EIO just read is known to be no hang-up
  bool unexplained_write_ = false;  // a write failed, and the terminal is yet to be asked why
  bool hung_up_ = false;
  int stalls_ = 0;
  bool pause_due_ = false;
  std::chrono::steady_clock::time_point now_{};
};

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

// Checks a console call's result against what the system layer did; false when it failed.
bool Checked(std::error_code error, FuzzSys& sys, bool reading = false) {
  fuzz::Require(static_cast<bool>(error) == sys.Failed(reading),
                "a call fails exactly when a system call failed");
  fuzz::Require(sys.Gone() || SameModes(sys.modes, sys.original),
                "between calls the terminal has the modes it had");
  sys.StartCall();
  return !error;
}

// Input: options (bit 0: an 8-bit character set; bit 1: the size cannot be read, and bit 2
// then says whether the call fails or answers no size; bit 3: sizes up to 65535, not small ones;
// bit 4: the size cannot be read some of the time; bit 5: the terminal interprets nothing and
// is never asked; bit 6: the terminal adds no CR to a LF), the width and the height, the
// cursor's row and column, then the system calls' answers.
void Run(fuzz::Input& input) {
  const std::uint8_t options = input.Byte();
  const bool utf8 = (options & 1) == 0;
  const bool large = (options & 8) != 0;
  const bool onlcr = (options & 64) == 0;
  const int columns = large ? input.Range(1, 65535) : input.Range(1, 100);
  const int rows = large ? input.Range(1, 65535) : input.Range(1, 40);

  FollowResizes();
  OutputChecker checker(utf8);
  FuzzSys sys(input, checker, onlcr, large);
  FuzzSys::Size size = FuzzSys::Size::Readable;
  if ((options & 2) != 0) {
    size = FuzzSys::Size::Unreadable;
  } else if ((options & 16) != 0) {
    size = FuzzSys::Size::SometimesUnreadable;
  }
  sys.SetWindow(columns, rows, size, (options & 4) != 0);
  checker.Terminal().Place({input.Range(0, rows - 1), input.Range(0, columns - 1)});

  KeyDecoder::Options keys;
  keys.encoding = utf8 ? KeyDecoder::Encoding::Utf8 : KeyDecoder::Encoding::SingleByte;
  VtScreen::Options screen_options;
  screen_options.query_cursor = (options & 32) == 0;
  bool ended_cleanly = true;
  {
    // Bound as the program binds it: the device when the terminal answers the cursor query,
    // plain text from then on when it does not.
    Tty tty(0, 1, sys, keys);
    VtScreen screen(tty, screen_options);
    Device device(screen);
    PlainConsole plain(tty);
    sys.StartCall();
    if (screen.ReportsCursor()) ended_cleanly = Checked(device.Bind(), sys);
    console::Console* bound = &device;
    if (!screen.ReportsCursor()) {
      bound = &plain;
      checker.Plain(!onlcr);
    }
    for (int round = 0; round < 2 && ended_cleanly; ++round) {
      std::string line;
      ended_cleanly = Checked(bound->Write(" 2.000000000E+02"), sys) &&
                      Checked(bound->WriteLineEnd(), sys) &&
                      Checked(bound->ReadLine(line), sys, true);
      fuzz::Require(fuzz::IsText(line, utf8), "a line read is nothing but text");
    }
  }
  fuzz::Require(sys.Gone() || SameModes(sys.modes, sys.original),
                "the terminal is left as it was found");
  checker.CheckComplete(sys.Gone() || !ended_cleanly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Run(input);
  return 0;
}
