// SPDX-License-Identifier: MIT
#include "vt_screen.h"

#include <algorithm>
#include <string>
#include <sys/ioctl.h>

namespace console::posix {
namespace {

// Every control sequence this terminal backend sends; nothing else is ever written but text.
namespace vt {
// CUP, cursor position: "ESC [ row ; column H", 1-based. Also ends a pending auto-wrap, so a
// character written after it lands exactly in the cell named.
std::string CursorPosition(Coord cell) {
  return "\x1b[" + std::to_string(cell.y + 1) + ';' + std::to_string(cell.x + 1) + 'H';
}
// IND, index: the cursor goes down one line; on the bottom line the screen moves up one line
// instead and a blank line comes in at the bottom. Unlike "\n" it is untouched by output
// post-processing (ONLCR).
constexpr std::string_view kIndex =
    "\x1b"
    "D";
// ED 0, erase in display: blanks from the cursor to the end of the screen.
constexpr std::string_view kEraseBelow = "\x1b[J";
// EL 0, erase in line: blanks from the cursor to the end of its row.
constexpr std::string_view kEraseRight = "\x1b[K";
// DSR 6, device status report: the terminal answers with "ESC [ row ; column R".
constexpr std::string_view kReportCursor = "\x1b[6n";
// A cell past any window's bottom-right corner, for a cursor position that stops in the corner.
constexpr Coord kPastTheCorner{9998, 9998};
}  // namespace vt

int ToMilliseconds(std::chrono::steady_clock::duration duration) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
}

}  // namespace

VtScreen::VtScreen(Tty& tty, Options options)
    : tty_(tty), options_(options), reports_cursor_(options.query_cursor) {}

void VtScreen::MoveTo(Coord cell) {
  Settle();
  if (terminal_cursor_ == cell) return;
  tty_.Append(vt::CursorPosition(cell));
  terminal_cursor_ = cell;
  wrap_pending_row_.reset();
}

void VtScreen::Settle() {
  if (!scroll_left_to_wrap_) return;
  const int bottom = *scroll_left_to_wrap_;
  scroll_left_to_wrap_.reset();
  terminal_cursor_ = Coord{0, bottom};
  wrap_pending_row_.reset();
  tty_.Append(vt::CursorPosition(*terminal_cursor_));
  tty_.Append(vt::kIndex);
}

void VtScreen::Forget() {
  Settle();
  terminal_cursor_.reset();
  wrap_pending_row_.reset();
}

std::error_code VtScreen::EndIo() {
  Forget();  // others may write to the terminal before the next call
  return tty_.LeaveRaw();
}

std::error_code VtScreen::QueryCursor(std::optional<Coord>& reported) {
  // Only the foreground reads what the terminal sends: asked from the background, it would hand
  // its answer to the shell as typed text.
  if (!tty_.System().InForeground(tty_.OutputFd())) {
    reports_cursor_ = false;
    return {};
  }
  // What the terminal sent before this query is read first: a late answer to an earlier query
  // among it is not this one's, and only a report that follows the query answers it. Keys stay
  // queued for the editor.
  if (std::error_code error = tty_.TakePendingInput()) return WithoutAnswer(error);
  // A whole line typed ahead: the answer would come after keys that are the next reader's. The
  // cursor is where this backend put it, when it knows; a terminal never heard from yet gets
  // plain text, which needs no cursor.
  if (tty_.Decoder().HoldsLineEnd()) {
    if (!answered_) reports_cursor_ = false;
    if (!answered_ || terminal_cursor_) return {};
  }
  return AskCursor(reported);
}

std::error_code VtScreen::AskCursor(std::optional<Coord>& reported) {
  (void)tty_.Decoder().TakeCursorReport();
  tty_.Append(vt::kReportCursor);
  const auto deadline = tty_.System().Now() + options_.report_timeout;
  tty_.ExpectAnswer(deadline);
  if (std::error_code error = tty_.Flush()) return error;
  for (;;) {
    // Keys typed meanwhile stay queued in the decoder for the editor.
    if (std::optional<CursorReport> report = tty_.Decoder().TakeCursorReport()) {
      // A late answer to an earlier query may come first: of the reports that came together
      // after this query, the last one counts.
      if (std::error_code error = tty_.TakePendingInput()) tty_.NoteReadFailure(error);
      if (const std::optional<CursorReport> later = tty_.Decoder().TakeCursorReport()) {
        report = later;
      }
      tty_.AnswerCame();
      answered_ = true;
      reported = Coord{report->column - 1, report->row - 1};
      return {};
    }
    if (tty_.Gone()) return {};
    const auto now = tty_.System().Now();
    if (now >= deadline) break;
    int wait = ToMilliseconds(deadline - now);
    if (const auto left = tty_.Decoder().TimeLeft())
      wait = std::min(wait, static_cast<int>(left->count()));
    if (std::error_code error = tty_.Pump(wait)) return WithoutAnswer(error);
  }
  tty_.AnswerCame();        // or never will: too late to wait for
  reports_cursor_ = false;  // this terminal does not answer; do not make the user wait again
  return {};
}

// A read failed while the terminal's answer was awaited. What is being written goes on without
// it, the terminal is not asked again (a console bound from here on writes plain text), and the
// failure is the next line read's to report.
std::error_code VtScreen::WithoutAnswer(std::error_code read_failure) {
  tty_.NoteReadFailure(read_failure);
  reports_cursor_ = false;
  return {};
}

std::error_code VtScreen::MeasureWindow(Coord cursor, std::optional<Coord>& corner) {
  // Whatever stops the query (the process sent to the background, a read failing on what the
  // terminal sent since the last answer) stops it before the cursor goes to the corner: the
  // window is then left unmeasured, rather than the corner sent with no query to tell where it
  // stopped.
  if (!tty_.System().InForeground(tty_.OutputFd())) {
    reports_cursor_ = false;
    return {};
  }
  if (std::error_code error = tty_.TakePendingInput()) return WithoutAnswer(error);
  tty_.Append(vt::CursorPosition(vt::kPastTheCorner));
  terminal_cursor_.reset();
  if (std::error_code error = AskCursor(corner)) return error;
  MoveTo(cursor);
  return tty_.Flush();
}

std::error_code VtScreen::GetInfo(ScreenInfo& info) {
  Settle();
  if (std::error_code error = tty_.Flush()) return error;
  std::optional<Coord> reported;
  if (reports_cursor_ && !tty_.Gone()) {
    if (std::error_code error = QueryCursor(reported)) return error;
  }
  winsize size{};
  int columns = 0;
  int rows = 0;
  if (tty_.System().GetWindowSize(tty_.OutputFd(), size) == 0 && size.ws_col > 0 &&
      size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  } else if (reported) {
    std::optional<Coord> corner;
    if (std::error_code error = MeasureWindow(*reported, corner)) return error;
    // Measured or not, the window holds the cell the terminal reported: a smaller guess would
    // draw the line over what is above it.
    // A cursor that did not move tells nothing.
    if (corner && *corner != *reported) {
      columns = std::max(reported->x, corner->x) + 1;
      rows = std::max(reported->y, corner->y) + 1;
    } else {
      columns = std::max(options_.default_columns, reported->x + 1);
      rows = std::max(options_.default_rows, reported->y + 1);
    }
  }
  if (columns <= 0 || rows <= 0) {
    columns = options_.default_columns;
    rows = options_.default_rows;
  }
  info.window = {0, 0, columns - 1, rows - 1};
  right_edge_ = info.window.right;
  info.attribute = 0;  // the terminal's current rendition, whatever it is; never changed here
  info.wrap_may_be_pending = false;
  info.rewraps_rows = options_.rewraps_rows ? std::optional<bool>(true) : std::nullopt;
  if (reported) {
    // xterm and libvterm report a pending wrap in the last column, tmux and GNU screen one past
    // it; a terminal resized meanwhile may report any column past it.
    info.wrap_may_be_pending = reported->x >= info.window.right;
    // A report from outside the window (a terminal resized meanwhile, or a stray answer) is
    // brought back inside it, and then is not where the real cursor is.
    info.cursor = {std::clamp(reported->x, info.window.left, info.window.right),
                   std::clamp(reported->y, info.window.top, info.window.bottom)};
    terminal_cursor_ = info.cursor == *reported ? reported : std::nullopt;
    // A wrap is still pending only where the last column just drawn on holds the cursor.
    if (!info.wrap_may_be_pending || wrap_pending_row_ != reported->y) wrap_pending_row_.reset();
    if (wrap_pending_row_) terminal_cursor_.reset();
  } else {
    // Without a report: where this backend last put the cursor or, before it has put it
    // anywhere, the start of the bottom line. That guess is not recorded as the terminal's
    // cursor, so the first character drawn moves the real cursor there.
    info.cursor = terminal_cursor_.value_or(Coord{info.window.left, info.window.bottom});
  }
  return {};
}

// The line's rows are drawn with the terminal's own auto-wrap where they can be: a character
// that goes to the start of the row below one whose last column was just drawn is written with
// the wrap pending, not after a cursor movement. A terminal that re-wraps its rows on a resize
// then knows them for one paragraph, and keeps the cursor on its character; a row reached by a
// cursor movement would be a hard line of its own.
std::error_code VtScreen::PutGlyph(Coord cell, Glyph glyph, Attribute) {
  const bool wraps_on = wrap_pending_row_ && cell.x == 0 && cell.y == *wrap_pending_row_ + 1;
  if (wraps_on) {
    scroll_left_to_wrap_.reset();  // made by this character's wrap
    terminal_cursor_ = cell;
  } else {
    MoveTo(cell);
  }
  wrap_pending_row_.reset();
  const std::string_view bytes = glyph.View();
  tty_.Append(Unsafe(bytes, tty_.Utf8()) ? "?" : bytes);  // '?' shown instead
  // At the right edge the terminal holds the cursor in a pending wrap: its place is not a cell
  // a character should go to, so the next one goes there by the wrap or is positioned
  // explicitly. A wide character is always followed by a cursor movement: a terminal with older
  // tables of widths may show it in one cell.
  if (glyph.Width() == 1 && cell.x < right_edge_) {
    terminal_cursor_ = Coord{cell.x + 1, cell.y};
  } else {
    terminal_cursor_.reset();
    if (glyph.Width() == 1 && cell.x == right_edge_) wrap_pending_row_ = cell.y;
  }
  return {};
}

std::error_code VtScreen::SetCursor(Coord cell) {
  MoveTo(cell);
  return tty_.Flush();
}

std::error_code VtScreen::EraseToEnd(const Window& window, Coord cell, Attribute) {
  MoveTo(cell);
  if (cell.x != window.left || cell.y != window.top) {
    tty_.Append(vt::kEraseBelow);
    return {};
  }
  // tmux keeps what a screen cleared from its top-left corner showed in its history: the top row
  // is erased on its own, so that the old rows leave no copy there.
  tty_.Append(vt::kEraseRight);
  if (window.bottom > window.top) {
    MoveTo({window.left, window.top + 1});
    tty_.Append(vt::kEraseBelow);
  }
  return {};
}

std::error_code VtScreen::ScrollUp(const Window& window, Attribute) {
  if (wrap_pending_row_ == window.bottom && !scroll_left_to_wrap_) {
    // The next character at the start of the bottom row wraps there and scrolls by itself.
    scroll_left_to_wrap_ = window.bottom;
    wrap_pending_row_ = window.bottom - 1;
    return {};
  }
  MoveTo({window.left, window.bottom});
  tty_.Append(vt::kIndex);
  return {};
}

std::error_code VtScreen::ReadKey(Key& key) {
  Settle();
  if (std::error_code error = tty_.ReadKey(key)) return error;
  // After a stop the shell has had the screen meanwhile, and a resize may have moved the cursor
  // with the text: either way the terminal's cursor is no longer known.
  if (key.code == KeyCode::Redraw || key.code == KeyCode::Resize) Forget();
  return {};
}

}  // namespace console::posix
