// SPDX-License-Identifier: MIT
// A Screen on a POSIX terminal: termios for raw input while the device reads, and VT sequences
// to place characters and the cursor.
#pragma once

#include <deque>
#include <optional>
#include <string>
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
    // Terminals that report no size get this one.
    int default_columns = 80;
    int default_rows = 24;
  };
  // Keys typed ahead while the cursor report is awaited, kept for the editor; past this, dropped.
  static constexpr std::size_t kMaxTypedAhead = 4096;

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

 private:
  std::error_code Flush();
  std::error_code SetModes(const termios& modes);
  // Reads what the terminal has sent and feeds it to the decoder, waiting at most `timeout_ms`
  // (negative: without limit). Sets input_closed_ at end of input.
  std::error_code Pump(int timeout_ms);
  // Asks the terminal where its cursor is; `reported` stays empty when it does not answer.
  std::error_code QueryCursor(std::optional<Coord>& reported);
  void MoveTo(Coord cell);

  int input_fd_;
  int output_fd_;
  Sys& sys_;
  Options options_;
  KeyDecoder decoder_;
  std::string output_;
  std::deque<Key> typed_ahead_;
  termios original_{};
  termios raw_modes_{};
  bool modes_recorded_ = false;
  bool raw_ = false;
  bool input_closed_ = false;
  bool reports_cursor_ = true;  // cleared once the terminal leaves a query unanswered
  int right_edge_ = 0;
  std::optional<Coord> terminal_cursor_;  // where the terminal's cursor is, when known
};

}  // namespace console::posix
