// SPDX-License-Identifier: MIT
// A Screen on a POSIX terminal: termios for raw input while the device reads, and VT sequences
// to place characters and the cursor.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

#include "console/key_decoder.h"
#include "console/screen.h"
#include "sys.h"

namespace console::posix {

class Terminal final : public Screen {
 public:
  struct Options {
    KeyDecoder::Options keys;
    // How long to wait for the answer to a cursor position query before going on without it.
    std::chrono::milliseconds report_timeout{1000};
    // False for a terminal that interprets no control sequence: it is never asked anything.
    bool query_cursor = true;
    // Terminals that report no size, and cannot be measured, get at least this one.
    int default_columns = 80;
    int default_rows = 24;
  };

  Terminal(int input_fd, int output_fd, Sys& sys, Options options);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::error_code BeginIo() override;
  std::error_code EndIo() override;
  std::error_code GetInfo(ScreenInfo& info) override;
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override;
  std::error_code SetCursor(Coord cell) override;
  std::error_code ScrollUp(const Window& window, Attribute fill) override;
  std::error_code ReadKey(Key& key) override;

  // False once the terminal has left a cursor query unanswered, or was never to be asked: it is
  // then written to as plain text, with PutPlain alone.
  bool ReportsCursor() const { return reports_cursor_; }
  // Text as it is, for a terminal that interprets nothing: "\r", "\n" and "\b" act, any other
  // control byte shows as '?'.
  void PutPlain(std::string_view text);
  // What to send for CR LF: "\n" alone where the terminal's output processing adds the CR to
  // it (ONLCR), so that exactly one of each arrives. Known once raw mode was first switched on.
  std::string_view PlainLineEnd() const;

 private:
  std::error_code Flush();
  std::error_code SetModes(const termios& modes);
  // Reads what the terminal has sent and feeds it to the decoder, waiting at most `timeout_ms`
  // (negative: without limit). Sets input_closed_ at end of input.
  std::error_code Pump(int timeout_ms);
  // Reads whatever input is already waiting, without waiting for more.
  std::error_code TakePendingInput();
  // Reads what one read gives into the decoder; end of input or EIO marks the terminal gone.
  std::error_code ReadInput();
  // Asks the terminal where its cursor is; `reported` stays empty when it does not answer.
  std::error_code QueryCursor(std::optional<Coord>& reported);
  // The window's size as the terminal shows it, for when it reports none: the cursor sent past
  // the bottom-right corner stops in it. The cursor is then put back at `cursor`.
  std::error_code MeasureWindow(Coord cursor, std::optional<Coord>& corner);
  // A terminal that hung up reads as end of input and fails writes with EIO; after a failed
  // write, tells whether that is what happened.
  bool HungUp();
  void MoveTo(Coord cell);

  int input_fd_;
  int output_fd_;
  Sys& sys_;
  Options options_;
  KeyDecoder decoder_;
  std::string output_;
  termios original_{};
  termios raw_modes_{};
  bool modes_recorded_ = false;
  bool raw_ = false;
  bool input_closed_ = false;
  bool gone_ = false;  // hung up: nothing to write to and no modes to put back
  bool reports_cursor_;
  int right_edge_ = 0;
  std::optional<Coord> terminal_cursor_;  // where the terminal's cursor is, when known
};

}  // namespace console::posix
