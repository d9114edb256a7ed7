// SPDX-License-Identifier: MIT
#include "console/device.h"

#include <algorithm>
#include <utility>

namespace console {
namespace {

// Runs `body` between BeginIo and EndIo; EndIo runs even when the body failed, and the first
// failure is the one reported.
template <typename Body>
std::error_code WithIo(Screen& screen, Body&& body) {
  if (std::error_code error = screen.BeginIo()) return error;
  const std::error_code error = std::forward<Body>(body)();
  const std::error_code end = screen.EndIo();
  return error ? error : end;
}

std::size_t Cells(const Glyph& glyph) { return static_cast<std::size_t>(glyph.Width()); }

Coord Clamp(Coord cell, const Window& window) {
  return {std::clamp(cell.x, window.left, window.right),
          std::clamp(cell.y, window.top, window.bottom)};
}

}  // namespace

std::error_code Device::Bind() {
  return WithIo(screen_, [this]() -> std::error_code {
    ScreenInfo info;
    if (std::error_code error = screen_.GetInfo(info)) return error;
    if (info.window.Width() < 1 || info.window.Height() < 1) {
      return std::make_error_code(std::errc::invalid_argument);
    }
    window_ = info.window;
    attribute_ = info.attribute;
    cursor_ = Clamp(info.cursor, window_);
    return {};
  });
}

std::error_code Device::RefreshCursor() {
  ScreenInfo info;
  if (std::error_code error = screen_.GetInfo(info)) return error;
  // A window of another size was resized, and the key that says so may still be queued behind
  // what the user typed (or not be read until the next line): draw in the window as it is.
  const bool resized =
      info.window.Width() != window_.Width() || info.window.Height() != window_.Height();
  if (resized && info.window.Width() >= 1 && info.window.Height() >= 1) window_ = info.window;
  cursor_ = Clamp(info.cursor, window_);
  // Whether the cursor stands on the last cell or just past it, the next row is free.
  if (info.wrap_may_be_pending && cursor_.x == window_.right && window_.Width() > 1) {
    cursor_.x = window_.left;
    return LineFeed();
  }
  return {};
}

std::error_code Device::LineFeed() {
  if (cursor_.y < window_.bottom) {
    ++cursor_.y;
    return {};
  }
  return screen_.ScrollUp(window_, attribute_);
}

std::error_code Device::PutAtCursor(Glyph glyph) {
  if (std::error_code error = screen_.PutGlyph(cursor_, glyph, attribute_)) return error;
  if (cursor_.x < window_.right) {
    ++cursor_.x;
    return {};
  }
  cursor_.x = window_.left;
  return LineFeed();
}

std::error_code Device::WriteText(std::string_view text) {
  for (const char c : text) {
    std::error_code error;
    if (c == '\r') {
      cursor_.x = window_.left;
    } else if (c == '\n') {
      error = LineFeed();
    } else {
      error = PutAtCursor(Glyph(c));
    }
    if (error) return error;
  }
  return screen_.SetCursor(cursor_);
}

std::error_code Device::Write(std::string_view text) {
  return WithIo(screen_, [&]() -> std::error_code {
    if (std::error_code error = RefreshCursor()) return error;
    return WriteText(text);
  });
}

std::error_code Device::WriteLineEnd() { return Write("\r\n"); }

std::error_code Device::ReadLine(std::string& line) {
  std::vector<Glyph> glyphs;
  const std::error_code error = WithIo(screen_, [&]() -> std::error_code {
    if (std::error_code refresh = RefreshCursor()) return refresh;
    return EditLine(glyphs);
  });
  line.clear();
  for (const Glyph& glyph : glyphs) line.append(glyph.View());
  return error;
}

// The line fits in the window from its first cell on, the cursor after its end included: then
// scrolling it into view never pushes its start above the window's top, and every cell of it can
// be drawn.
bool Device::Fits(const Editing& edit) const {
  const auto cells =
      static_cast<std::size_t>(window_.Width()) * static_cast<std::size_t>(window_.Height());
  return edit.line.size() <= kMaxLineLength && edit.End() < cells;
}

void Device::LayOut(Editing& edit, std::size_t from) const {
  const auto width = static_cast<std::size_t>(window_.Width());
  edit.starts.resize(edit.line.size() + 1);
  std::size_t cell = from == 0 ? static_cast<std::size_t>(anchor_.x - window_.left)
                               : edit.starts[from - 1] + Cells(edit.line[from - 1]);
  for (std::size_t i = from; i < edit.line.size(); ++i) {
    const std::size_t cells = Cells(edit.line[i]);
    if (cell % width + cells > width) cell += width - cell % width;  // never split over rows
    edit.starts[i] = cell;
    cell += cells;
  }
  edit.starts.back() = cell;
}

// The screen cell of the line's cell `offset`, scrolling the window first when it lies below it.
std::error_code Device::Place(std::size_t offset, Coord& cell) {
  const auto width = static_cast<std::size_t>(window_.Width());
  int row = anchor_.y + static_cast<int>(offset / width);
  while (row > window_.bottom) {
    if (std::error_code error = screen_.ScrollUp(window_, attribute_)) return error;
    --anchor_.y;
    --row;
  }
  cell = {window_.left + static_cast<int>(offset % width), row};
  return {};
}

// Draws the line from the character `redraw_from` to its end, the cells a wide character left
// empty at a row's end as blanks, then blanks the cells that the line held beyond its new end.
std::error_code Device::Redraw(const Editing& edit) {
  const std::size_t from = edit.redraw_from;
  std::size_t next = from == 0 ? static_cast<std::size_t>(anchor_.x - window_.left)
                               : edit.starts[from - 1] + Cells(edit.line[from - 1]);
  const auto put = [&](std::size_t offset, Glyph glyph) -> std::error_code {
    Coord cell;
    if (std::error_code error = Place(offset, cell)) return error;
    return screen_.PutGlyph(cell, glyph, attribute_);
  };
  for (std::size_t i = from; i < edit.line.size(); ++i) {
    for (; next < edit.starts[i]; ++next) {
      if (std::error_code error = put(next, Glyph(' '))) return error;
    }
    if (std::error_code error = put(next, edit.line[i])) return error;
    next += Cells(edit.line[i]);
  }
  for (; next < edit.old_end; ++next) {
    if (std::error_code error = put(next, Glyph(' '))) return error;
  }
  return {};
}

std::error_code Device::EditLine(std::vector<Glyph>& line) {
  anchor_ = cursor_;
  Editing edit{line, {}};
  LayOut(edit, 0);
  for (;;) {
    Key key;
    if (std::error_code error = screen_.ReadKey(key)) return error;
    edit.old_end = edit.End();
    edit.redraw_from = line.size();
    if (std::error_code error = Apply(edit, key)) return error;
    if (edit.done) return {};
    if (std::error_code error = Redraw(edit)) return error;
    if (std::error_code error = Place(edit.starts[edit.position], cursor_)) return error;
    if (std::error_code error = screen_.SetCursor(cursor_)) return error;
  }
}

std::error_code Device::Apply(Editing& edit, const Key& key) {
  switch (key.code) {
    case KeyCode::Char:
      Insert(edit, key.glyph);
      return {};
    case KeyCode::Backspace:
      EraseBefore(edit);
      return {};
    case KeyCode::Delete:
      EraseUnder(edit);
      return {};
    case KeyCode::Escape:
      Clear(edit);
      return {};
    case KeyCode::Left:
    case KeyCode::Right:
    case KeyCode::Home:
    case KeyCode::End:
      Move(edit, key.code);
      return {};
    case KeyCode::Redraw:
      return DrawAgain(edit);
    case KeyCode::Resize:
      return FollowWindow(edit);
    case KeyCode::Enter:
    case KeyCode::EndOfInput:
      return Finish(edit);
    case KeyCode::Closed:
      edit.done = true;
      return {};
  }
  return {};
}

// A character is taken when the line, with it, still fits; a wide one may move the characters
// after it by more than its own width, or by less, as they meet the rows' ends anew.
void Device::Insert(Editing& edit, Glyph glyph) {
  if (edit.line.size() >= kMaxLineLength || glyph.Width() > window_.Width()) return;
  const auto at = static_cast<std::ptrdiff_t>(edit.position);
  edit.line.insert(edit.line.begin() + at, glyph);
  LayOut(edit, edit.position);
  if (!Fits(edit)) {
    edit.line.erase(edit.line.begin() + at);
    LayOut(edit, edit.position);
    return;
  }
  edit.redraw_from = edit.position++;
}

void Device::EraseBefore(Editing& edit) {
  if (edit.position == 0) return;
  edit.line.erase(edit.line.begin() + static_cast<std::ptrdiff_t>(--edit.position));
  LayOut(edit, edit.position);
  edit.redraw_from = edit.position;
}

void Device::EraseUnder(Editing& edit) {
  if (edit.position >= edit.line.size()) return;
  edit.line.erase(edit.line.begin() + static_cast<std::ptrdiff_t>(edit.position));
  LayOut(edit, edit.position);
  edit.redraw_from = edit.position;
}

void Device::Clear(Editing& edit) {
  edit.line.clear();
  LayOut(edit, 0);
  edit.position = 0;
  edit.redraw_from = 0;
}

void Device::Move(Editing& edit, KeyCode code) {
  switch (code) {
    case KeyCode::Left:
      if (edit.position > 0) --edit.position;
      break;
    case KeyCode::Right:
      if (edit.position < edit.line.size()) ++edit.position;
      break;
    case KeyCode::Home:
      edit.position = 0;
      break;
    default:
      edit.position = edit.line.size();
      break;
  }
}

std::error_code Device::Finish(Editing& edit) {
  edit.done = true;
  if (std::error_code error = Place(edit.End(), cursor_)) return error;
  return WriteText("\r\n");
}

// A smaller window may hold less of the line than it had: the rest is dropped, as keys past the
// limit would not have been taken; so is everything from a wide character on in a window one
// column wide, where none can be shown.
void Device::KeepWhatFits(Editing& edit) {
  if (window_.Width() < 2) {
    const auto wide = std::find_if(edit.line.begin(), edit.line.end(),
                                   [](const Glyph& glyph) { return glyph.Width() > 1; });
    edit.line.erase(wide, edit.line.end());
  }
  LayOut(edit, 0);
  while (!Fits(edit)) {
    edit.line.pop_back();
    LayOut(edit, edit.line.size());
  }
  edit.position = std::min(edit.position, edit.line.size());
}

// Whatever was on the screen may be gone: draw the whole line again where the cursor now is.
std::error_code Device::DrawAgain(Editing& edit) {
  if (std::error_code error = RefreshCursor()) return error;
  anchor_ = cursor_;
  KeepWhatFits(edit);
  edit.old_end = edit.End();  // the old cells are not ours to blank any more
  edit.redraw_from = 0;
  return {};
}

// The window changed size. The rows that held the line moved as the cursor did (a window that
// shrinks below the cursor pushes them up) and kept their columns; those rows are blanked and
// the line is drawn again from its start in the new geometry.
std::error_code Device::FollowWindow(Editing& edit) {
  ScreenInfo info;
  if (std::error_code error = screen_.GetInfo(info)) return error;
  if (info.window.Width() < 1 || info.window.Height() < 1) return {};
  const std::size_t old_rows = edit.End() / static_cast<std::size_t>(window_.Width()) + 1;
  const int shift = info.cursor.y - cursor_.y;
  window_ = info.window;
  // When the line's first row went above the top, the top row holds one of its later rows,
  // which start in the first column.
  const bool start_shown = anchor_.y + shift >= window_.top;
  anchor_ = Clamp({anchor_.x, anchor_.y + shift}, window_);
  const int last_row = std::min(window_.bottom, anchor_.y + static_cast<int>(old_rows) - 1);
  for (int y = anchor_.y; y <= last_row; ++y) {
    const bool first = y == anchor_.y && start_shown;
    for (int x = first ? anchor_.x : window_.left; x <= window_.right; ++x) {
      if (std::error_code error = screen_.PutGlyph({x, y}, Glyph(' '), attribute_)) return error;
    }
  }
  KeepWhatFits(edit);
  edit.old_end = edit.End();
  edit.redraw_from = 0;
  return {};
}

}  // namespace console
