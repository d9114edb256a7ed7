// SPDX-License-Identifier: MIT
#include "terminal.h"

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>

#include "restore.h"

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
// DSR 6, device status report: the terminal answers with "ESC [ row ; column R".
constexpr std::string_view kReportCursor = "\x1b[6n";
// A cell past any window's bottom-right corner, for a cursor position that stops in the corner.
constexpr Coord kPastTheCorner{9998, 9998};
}  // namespace vt

std::error_code LastError() { return {errno, std::generic_category()}; }

int ToMilliseconds(std::chrono::steady_clock::duration duration) {
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(duration).count());
}

// A lone byte that is a control (C0, DEL, or C1 in 8-bit sets) or, in UTF-8, no character at
// all would act on the terminal instead of showing.
bool Unsafe(std::string_view bytes, bool utf8) {
  const auto first = bytes.empty() ? 0u : static_cast<unsigned char>(bytes.front());
  return bytes.empty() || (bytes.size() == 1 && (first < 0x20 || first == 0x7F ||
                                                 (first >= 0x80 && (utf8 || first < 0xA0))));
}

bool SameInputModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] &&
         a.c_cc[VTIME] == b.c_cc[VTIME];
}

}  // namespace

Terminal::Terminal(int input_fd, int output_fd, Sys& sys, Options options)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      sys_(sys),
      options_(options),
      decoder_(options.keys),
      reports_cursor_(options.query_cursor) {}

Terminal::~Terminal() {
  if (raw_ && !gone_) {
    (void)Flush();
    (void)SetModes(original_);
    MarkRaw(false);
  }
}

std::error_code Terminal::SetModes(const termios& modes) {
  // TCSANOW: keys typed before the switch stay queued, where TCSAFLUSH would throw them away.
  if (sys_.SetAttributes(input_fd_, TCSANOW, modes) != 0) return LastError();
  // tcsetattr succeeds when any one change took effect; read back to see that all did.
  termios now{};
  if (sys_.GetAttributes(input_fd_, now) != 0) return LastError();
  if (!SameInputModes(now, modes)) return std::make_error_code(std::errc::operation_not_supported);
  return {};
}

std::error_code Terminal::BeginIo() {
  if (raw_ || gone_) return {};
  if (!modes_recorded_) {
    if (sys_.GetAttributes(input_fd_, original_) != 0) return LastError();
    termios raw = original_;
    // Keys one at a time, unechoed: the device draws what it accepts itself. Ctrl-C, Ctrl-Z and
    // Ctrl-\ keep their signals (ISIG stays on); Enter arrives as "\r" (no ICRNL).
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_modes_ = raw;
    RecordModes(input_fd_, original_, raw_modes_);
    modes_recorded_ = true;
  }
  MarkRaw(true);
  if (std::error_code error = SetModes(raw_modes_)) {
    (void)SetModes(original_);
    MarkRaw(false);
    return error;
  }
  raw_ = true;
  return {};
}

std::error_code Terminal::EndIo() {
  const std::error_code flushed = Flush();
  if (gone_) {
    // The modes went with the terminal: there is nothing to put back, and a handler must not
    // try either.
    MarkRaw(false);
    raw_ = false;
    return {};
  }
  if (!raw_) return flushed;
  const std::error_code restored = SetModes(original_);
  if (!restored) {
    MarkRaw(false);
    raw_ = false;
  }
  return flushed ? flushed : restored;
}

std::error_code Terminal::Flush() {
  if (gone_) output_.clear();
  if (output_.empty()) return {};
  const std::error_code error = WriteAll(sys_, output_fd_, output_);
  output_.clear();
  if (error == std::error_code(EIO, std::generic_category()) && HungUp()) {
    // Nobody is left to see the output: the hang-up ends input, it is no failure of ours.
    gone_ = true;
    input_closed_ = true;
    return {};
  }
  return error;
}

bool Terminal::HungUp() {
  if (input_closed_) return true;
  if (sys_.PollInput(input_fd_, 0) <= 0) return false;
  char byte = 0;
  const ssize_t count = sys_.Read(input_fd_, &byte, 1);
  if (count > 0) {
    decoder_.Feed({&byte, 1});  // a key after all: kept
    return false;
  }
  return count == 0 || errno == EIO;
}

void Terminal::MoveTo(Coord cell) {
  if (terminal_cursor_ == cell) return;
  output_ += vt::CursorPosition(cell);
  terminal_cursor_ = cell;
}

std::error_code Terminal::Pump(int timeout_ms) {
  const auto start = sys_.Now();
  const int ready = sys_.PollInput(input_fd_, timeout_ms);
  if (ready < 0) return errno == EINTR ? std::error_code{} : LastError();
  if (ready == 0) {
    decoder_.Elapse(std::chrono::duration_cast<std::chrono::milliseconds>(sys_.Now() - start));
    return {};
  }
  return ReadInput();
}

std::error_code Terminal::TakePendingInput() {
  while (!input_closed_) {
    const int ready = sys_.PollInput(input_fd_, 0);
    if (ready < 0) return errno == EINTR ? std::error_code{} : LastError();
    if (ready == 0) return {};
    if (std::error_code error = ReadInput()) return error;
  }
  return {};
}

std::error_code Terminal::ReadInput() {
  char buffer[256];
  const ssize_t count = sys_.Read(input_fd_, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return {};
    if (errno != EIO) return LastError();
  }
  if (count <= 0) {
    // In raw mode a read returns at least one byte until the terminal hangs up; then it reads
    // as end of input, or fails with EIO.
    input_closed_ = true;
    gone_ = true;
    decoder_.Elapse(options_.keys.escape_timeout);  // nothing more will complete a sequence
    return {};
  }
  decoder_.Feed({buffer, static_cast<std::size_t>(count)});
  return {};
}

std::error_code Terminal::QueryCursor(std::optional<Coord>& reported) {
  // What the terminal sent before this query is read first: a late answer to an earlier query
  // among it is not this one's, and only a report that follows the query answers it. Keys stay
  // queued for the editor.
  if (std::error_code error = TakePendingInput()) return error;
  (void)decoder_.TakeCursorReport();
  output_ += vt::kReportCursor;
  if (std::error_code error = Flush()) return error;
  const auto deadline = sys_.Now() + options_.report_timeout;
  for (;;) {
    // Keys typed meanwhile stay queued in the decoder for the editor.
    if (const std::optional<CursorReport> report = decoder_.TakeCursorReport()) {
      reported = Coord{report->column - 1, report->row - 1};
      return {};
    }
    if (gone_) return {};
    const auto now = sys_.Now();
    if (input_closed_ || now >= deadline) break;
    int wait = ToMilliseconds(deadline - now);
    if (const auto left = decoder_.TimeLeft())
      wait = std::min(wait, static_cast<int>(left->count()));
    if (std::error_code error = Pump(wait)) return error;
  }
  reports_cursor_ = false;  // this terminal does not answer; do not make the user wait again
  return {};
}

std::error_code Terminal::MeasureWindow(Coord cursor, std::optional<Coord>& corner) {
  output_ += vt::CursorPosition(vt::kPastTheCorner);
  terminal_cursor_.reset();
  if (std::error_code error = QueryCursor(corner)) return error;
  MoveTo(cursor);
  return Flush();
}

std::error_code Terminal::GetInfo(ScreenInfo& info) {
  if (std::error_code error = Flush()) return error;
  std::optional<Coord> reported;
  if (reports_cursor_ && !gone_) {
    if (std::error_code error = QueryCursor(reported)) return error;
  }
  winsize size{};
  int columns = 0;
  int rows = 0;
  if (sys_.GetWindowSize(output_fd_, size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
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
  if (reported) {
    info.wrap_may_be_pending = reported->x == info.window.right;
    // A report from outside the window (a terminal resized meanwhile, or a stray answer) is
    // brought back inside it, and then is not where the real cursor is.
    info.cursor = {std::clamp(reported->x, info.window.left, info.window.right),
                   std::clamp(reported->y, info.window.top, info.window.bottom)};
    terminal_cursor_ = info.cursor == *reported ? reported : std::nullopt;
  } else {
    // Without a report: where this backend last put the cursor or, before it has put it
    // anywhere, the start of the bottom line. That guess is not recorded as the terminal's
    // cursor, so the first character drawn moves the real cursor there.
    info.cursor = terminal_cursor_.value_or(Coord{info.window.left, info.window.bottom});
  }
  return {};
}

void Terminal::PutPlain(std::string_view text) {
  const bool utf8 = options_.keys.encoding == KeyDecoder::Encoding::Utf8;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool acts = c == '\r' || c == '\n' || c == '\b';
    // Bytes of a multi-byte character are taken as they come; the decoder let only whole ones in.
    const bool shown = byte >= 0x80 ? (utf8 || byte >= 0xA0) : !Unsafe({&c, 1}, utf8);
    output_ += acts || shown ? c : '?';
  }
  terminal_cursor_.reset();
}

std::string_view Terminal::PlainLineEnd() const {
  const bool adds_cr = (original_.c_oflag & OPOST) != 0 && (original_.c_oflag & ONLCR) != 0;
  return adds_cr ? "\n" : "\r\n";
}

std::error_code Terminal::PutGlyph(Coord cell, Glyph glyph, Attribute) {
  MoveTo(cell);
  const std::string_view bytes = glyph.View();
  const bool utf8 = options_.keys.encoding == KeyDecoder::Encoding::Utf8;
  if (Unsafe(bytes, utf8)) {
    output_ += '?';  // shown instead
  } else {
    output_ += bytes;
  }
  // At the right edge the terminal holds the cursor in a pending wrap: its place is not a cell
  // the next character should go to, so the next one is positioned explicitly. So it is after a
  // wide character, which a terminal with older tables of widths may show in one cell.
  if (glyph.Width() == 1 && cell.x < right_edge_) {
    terminal_cursor_ = Coord{cell.x + 1, cell.y};
  } else {
    terminal_cursor_.reset();
  }
  return {};
}

std::error_code Terminal::SetCursor(Coord cell) {
  MoveTo(cell);
  return Flush();
}

std::error_code Terminal::ScrollUp(const Window& window, Attribute) {
  MoveTo({window.left, window.bottom});
  output_ += vt::kIndex;
  return {};
}

std::error_code Terminal::ReadKey(Key& key) {
  if (std::error_code error = Flush()) return error;
  for (;;) {
    if (TakeResumed()) {
      terminal_cursor_.reset();  // the shell has had the screen meanwhile
      key = {KeyCode::Redraw, {}};
      return {};
    }
    if (TakeResized()) {
      terminal_cursor_.reset();  // the terminal may have moved it with the text
      key = {KeyCode::Resize, {}};
      return {};
    }
    if (std::optional<Key> next = decoder_.Next()) {
      key = *next;
      return {};
    }
    if (input_closed_) {
      key = {KeyCode::Closed, {}};
      return {};
    }
    const std::optional<std::chrono::milliseconds> left = decoder_.TimeLeft();
    if (std::error_code error = Pump(left ? static_cast<int>(left->count()) : -1)) return error;
  }
}

}  // namespace console::posix
