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

// The line fits in the window from its first cell on: then scrolling it into view never pushes
// its start above the window's top, and every cell of it can be drawn.
std::size_t Device::Capacity() const {
  const auto cells =
      static_cast<std::size_t>(window_.Width()) * static_cast<std::size_t>(window_.Height());
  const auto used =
      static_cast<std::size_t>(anchor_.x - window_.left) + 1;  // the end cursor's cell
  return std::min(kMaxLineLength, cells - used);
}

// The cell of the line's character `index`, scrolling the window first when that cell lies
// below it.
std::error_code Device::Place(std::size_t index, Coord& cell) {
  const auto width = static_cast<std::size_t>(window_.Width());
  const std::size_t offset = static_cast<std::size_t>(anchor_.x - window_.left) + index;
  int row = anchor_.y + static_cast<int>(offset / width);
  while (row > window_.bottom) {
    if (std::error_code error = screen_.ScrollUp(window_, attribute_)) return error;
    --anchor_.y;
    --row;
  }
  cell = {window_.left + static_cast<int>(offset % width), row};
  return {};
}

// Draws the line from `from` to its end, then blanks the cells that held characters beyond
// the new end.
std::error_code Device::Redraw(const std::vector<Glyph>& line, std::size_t from,
                               std::size_t old_size) {
  const std::size_t end = std::max(line.size(), old_size);
  for (std::size_t i = from; i < end; ++i) {
    Coord cell;
    if (std::error_code error = Place(i, cell)) return error;
    const Glyph glyph = i < line.size() ? line[i] : Glyph(' ');
    if (std::error_code error = screen_.PutGlyph(cell, glyph, attribute_)) return error;
  }
  return {};
}

std::error_code Device::EditLine(std::vector<Glyph>& line) {
  anchor_ = cursor_;
  Editing edit{line};
  for (;;) {
    Key key;
    if (std::error_code error = screen_.ReadKey(key)) return error;
    edit.old_size = line.size();
    edit.redraw_from = line.size();
    if (std::error_code error = Apply(edit, key)) return error;
    if (edit.done) return {};
    if (std::error_code error = Redraw(line, edit.redraw_from, edit.old_size)) return error;
    if (std::error_code error = Place(edit.position, cursor_)) return error;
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

void Device::Insert(Editing& edit, Glyph glyph) {
  if (edit.line.size() >= Capacity()) return;
  edit.line.insert(edit.line.begin() + static_cast<std::ptrdiff_t>(edit.position), glyph);
  edit.redraw_from = edit.position++;
}

void Device::EraseBefore(Editing& edit) {
  if (edit.position == 0) return;
  edit.line.erase(edit.line.begin() + static_cast<std::ptrdiff_t>(--edit.position));
  edit.redraw_from = edit.position;
}

void Device::EraseUnder(Editing& edit) {
  if (edit.position >= edit.line.size()) return;
  edit.line.erase(edit.line.begin() + static_cast<std::ptrdiff_t>(edit.position));
  edit.redraw_from = edit.position;
}

void Device::Clear(Editing& edit) {
  edit.line.clear();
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
  if (std::error_code error = Place(edit.line.size(), cursor_)) return error;
  return WriteText("\r\n");
}

// A smaller window may hold less of the line than it had: the rest is dropped, as keys past the
// limit would not have been taken.
void Device::KeepWhatFits(Editing& edit) {
  while (edit.line.size() > Capacity()) edit.line.pop_back();
  edit.position = std::min(edit.position, edit.line.size());
}

// Whatever was on the screen may be gone: draw the whole line again where the cursor now is.
std::error_code Device::DrawAgain(Editing& edit) {
  if (std::error_code error = RefreshCursor()) return error;
  anchor_ = cursor_;
  KeepWhatFits(edit);
  edit.old_size = edit.line.size();  // the old cells are not ours to blank any more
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
  const auto old_width = static_cast<std::size_t>(window_.Width());
  const std::size_t old_rows =
      (static_cast<std::size_t>(anchor_.x - window_.left) + edit.line.size()) / old_width + 1;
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
  edit.old_size = edit.line.size();
  edit.redraw_from = 0;
  return {};
}

}  // namespace console
