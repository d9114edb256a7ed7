// SPDX-License-Identifier: MIT
// The screen a console device draws on and reads keys from. It is shaped after a text console
// of cells: a window onto a buffer of rows, a cursor, a colour attribute, and key events, so
// each operation maps onto one console call of the platform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

namespace console {

struct Coord {
  int x = 0;  // column
  int y = 0;  // row
  friend bool operator==(const Coord&, const Coord&) = default;
};

// Inclusive edges, in buffer coordinates.
struct Window {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  friend bool operator==(const Window&, const Window&) = default;
};

using Attribute = std::uint16_t;

struct ScreenInfo {
  Window window;
  Coord cursor;
  Attribute attribute = 0;
  // The cursor is in the last column of a terminal, which shows it there both when it stands on
  // that cell and when a character was just drawn there and the wrap to the next row is pending
  // (some terminals report a pending wrap one column past the last, which is then brought back
  // into the window). The cell may hold text, so text written from here starts on the next row.
  bool wrap_may_be_pending = false;
  // Whether the terminal is known to re-wrap its rows when the window's width changes, as the
  // terminal multiplexers do (a row it wrapped itself is joined to the next one and the whole
  // laid out again at the new width, with the cursor where its character went), or known to keep
  // each row's columns; none when that is not known.
  std::optional<bool> rewraps_rows;
};

// One character as it is shown on the screen: its bytes in the console's encoding, at most four,
// and the cells it takes, one or two (the wide characters of East Asian scripts and emoji).
class Glyph {
 public:
  Glyph() = default;
  explicit Glyph(char c) : size_(1) { bytes_[0] = c; }
  // The bytes of one character; text longer than four bytes is cut to four, and a width other
  // than 2 is 1.
  static Glyph FromBytes(std::string_view bytes, int width = 1) {
    Glyph glyph;
    glyph.size_ = static_cast<std::uint8_t>(bytes.size() < 4 ? bytes.size() : 4);
    for (std::size_t i = 0; i < glyph.size_; ++i) glyph.bytes_[i] = bytes[i];
    glyph.width_ = width == 2 ? 2 : 1;
    return glyph;
  }
  std::string_view View() const { return {bytes_.data(), size_}; }
  int Width() const { return width_; }
  friend bool operator==(const Glyph& a, const Glyph& b) {
    return a.View() == b.View() && a.width_ == b.width_;
  }

 private:
  std::array<char, 4> bytes_{};
  std::uint8_t size_ = 0;
  std::uint8_t width_ = 1;
};

enum class KeyCode : std::uint8_t {
  Char,  // a character to insert; see Key::glyph
  Enter,
  Backspace,
  Delete,
  Escape,
  Left,
  Right,
  Home,
  End,
  EndOfInput,  // the user ended input (Ctrl-D): ends the line like Enter
  Redraw,      // the screen may have changed under the device (resumed after a stop)
  Resize,      // the window changed size: its edges are read again and the line drawn anew
  Closed,      // the input is gone: nothing more will come
};

struct Key {
  KeyCode code = KeyCode::Closed;
  Glyph glyph;  // for KeyCode::Char
  friend bool operator==(const Key&, const Key&) = default;
};

class Screen {
 public:
  virtual ~Screen() = default;

  // Brackets each write and each line read: the console shows the program's code page (or
  // takes its keys raw) in between, and is put back at EndIo.
  [[nodiscard]] virtual std::error_code BeginIo() = 0;
  [[nodiscard]] virtual std::error_code EndIo() = 0;

  [[nodiscard]] virtual std::error_code GetInfo(ScreenInfo& info) = 0;
  // Shows the glyph in the cell; a glyph two cells wide takes the cell to its right too, and is
  // never put in the window's last column. A glyph drawn over either half of a wide one blanks
  // its other half, as terminals do. Where the console's own cursor ends up is unspecified.
  [[nodiscard]] virtual std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) = 0;
  [[nodiscard]] virtual std::error_code SetCursor(Coord cell) = 0;
  // Blanks the window from the cell on: the rest of its row and every row below it, in `fill`.
  [[nodiscard]] virtual std::error_code EraseToEnd(const Window& window, Coord cell,
                                                   Attribute fill) = 0;
  // Moves the window's lines up by one and fills the freed bottom line with spaces.
  [[nodiscard]] virtual std::error_code ScrollUp(const Window& window, Attribute fill) = 0;
  // Waits for the next key press.
  [[nodiscard]] virtual std::error_code ReadKey(Key& key) = 0;
};

}  // namespace console
