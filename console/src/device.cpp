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
  cursor_ = Clamp(info.cursor, window_);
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
  std::size_t position = 0;
  for (;;) {
    Key key;
    if (std::error_code error = screen_.ReadKey(key)) return error;
    std::size_t old_size = line.size();
    std::size_t redraw_from = old_size;  // nothing to redraw
    switch (key.code) {
      case KeyCode::Char:
        if (line.size() < Capacity()) {
          line.insert(line.begin() + static_cast<std::ptrdiff_t>(position), key.glyph);
          redraw_from = position++;
        }
        break;
      case KeyCode::Backspace:
        if (position > 0) {
          line.erase(line.begin() + static_cast<std::ptrdiff_t>(--position));
          redraw_from = position;
        }
        break;
      case KeyCode::Delete:
        if (position < line.size()) {
          line.erase(line.begin() + static_cast<std::ptrdiff_t>(position));
          redraw_from = position;
        }
        break;
      case KeyCode::Escape:
        line.clear();
        position = 0;
        redraw_from = 0;
        break;
      case KeyCode::Left:
        if (position > 0) --position;
        break;
      case KeyCode::Right:
        if (position < line.size()) ++position;
        break;
      case KeyCode::Home:
        position = 0;
        break;
      case KeyCode::End:
        position = line.size();
        break;
      case KeyCode::Redraw: {
        // Whatever was on the screen may be gone: draw the whole line again where the cursor
        // now is.
        if (std::error_code error = RefreshCursor()) return error;
        anchor_ = cursor_;
        while (line.size() > Capacity()) line.pop_back();
        position = std::min(position, line.size());
        old_size = line.size();  // the old cells are not ours to blank any more
        redraw_from = 0;
        break;
      }
      case KeyCode::Enter:
      case KeyCode::EndOfInput: {
        if (std::error_code error = Place(line.size(), cursor_)) return error;
        return WriteText("\r\n");
      }
      case KeyCode::Closed:
        return {};
    }
    if (std::error_code error = Redraw(line, redraw_from, old_size)) return error;
    if (std::error_code error = Place(position, cursor_)) return error;
    if (std::error_code error = screen_.SetCursor(cursor_)) return error;
  }
}

}  // namespace console
