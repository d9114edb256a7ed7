// SPDX-License-Identifier: MIT
// A Screen on a POSIX terminal that interprets VT sequences: they place the characters and the
// cursor, and ask the terminal where its cursor is; the terminal's modes, keys and output are
// the Tty's.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "console/screen.h"
#include "tty.h"

namespace console::posix {

class VtScreen final : public Screen {
 public:
  struct Options {
    // How long to wait for the answer to a cursor position query before going on without it.
    std::chrono::milliseconds report_timeout{1000};
    // False for a terminal that interprets no control sequence: it is never asked anything.
    bool query_cursor = true;
    // Terminals that report no size, and cannot be measured, get at least this one.
    int default_columns = 80;
    int default_rows = 24;
    // The terminal is known to re-wrap its rows when its width changes (see ScreenInfo).
    bool rewraps_rows = false;
  };

  VtScreen(Tty& tty, Options options);

  std::error_code BeginIo() override { return tty_.EnterRaw(); }
  std::error_code EndIo() override;
  std::error_code GetInfo(ScreenInfo& info) override;
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override;
  std::error_code SetCursor(Coord cell) override;
  std::error_code EraseToEnd(const Window& window, Coord cell, Attribute fill) override;
  std::error_code ScrollUp(const Window& window, Attribute fill) override;
  std::error_code ReadKey(Key& key) override;

  // False once the terminal has left a cursor query unanswered, or was never to be asked: it is
  // then written to as plain text.
  bool ReportsCursor() const { return reports_cursor_; }
  // Whether the terminal's cursor is known to stand in the first column, where a message can
  // start on its own row.
  bool AtRowStart() const { return terminal_cursor_ && terminal_cursor_->x == 0; }

 private:
  // Asks the terminal where its cursor is; `reported` stays empty when it does not answer.
  std::error_code QueryCursor(std::optional<Coord>& reported);
  // Sends the query and waits for its answer, what the terminal sent before it already read.
  std::error_code AskCursor(std::optional<Coord>& reported);
  std::error_code WithoutAnswer(std::error_code read_failure);
  // The window's size as the terminal shows it, for when it reports none: the cursor sent past
  // the bottom-right corner stops in it. The cursor is then put back at `cursor`.
  std::error_code MeasureWindow(Coord cursor, std::optional<Coord>& corner);
  void MoveTo(Coord cell);
  // Makes the scroll that was left to the next character's auto-wrap, for anything else.
  void Settle();
  // Nothing is known of the terminal's cursor any more.
  void Forget();

  Tty& tty_;
  Options options_;
  bool reports_cursor_;
  bool answered_ = false;  // the terminal has answered a cursor query
  int right_edge_ = 0;
  std::optional<Coord> terminal_cursor_;  // where the terminal's cursor is, when known
  // The row whose last column was just drawn, with the terminal's wrap to the next row pending.
  std::optional<int> wrap_pending_row_;
  // The window's bottom row, where a scroll was asked for with a wrap pending on it: the next
  // character's auto-wrap makes it.
  std::optional<int> scroll_left_to_wrap_;
};

}  // namespace console::posix
