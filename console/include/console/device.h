// SPDX-License-Identifier: MIT
// The console device: writes at the cursor and reads an edited line, on any Screen.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/screen.h"

namespace console {

class Device final : public Console {
 public:
  explicit Device(Screen& screen) : screen_(screen) {}

  // Takes the window and the colour attribute; call before anything else. The window is taken
  // again on a resize, and when a write or a line read finds it of another size.
  [[nodiscard]] std::error_code Bind();

  [[nodiscard]] std::error_code Write(std::string_view text) override;
  [[nodiscard]] std::error_code WriteLineEnd() override;
  // Line editing: characters insert at the cursor, Backspace removes the character before it,
  // Delete the one under it, Escape clears the line, Left, Right, Home and End move; Enter
  // (or Ctrl-D) ends the line by echoing a line end.
  [[nodiscard]] std::error_code ReadLine(std::string& line) override;

 private:
  // The line being read: its characters, the cell each of them starts in, the cursor's place
  // among them, and what the last key changed. Cells are counted from the left edge of the
  // line's first row, along the rows: a line of narrow characters takes one cell each, and a
  // wide character that would reach past a row's end starts the next row instead.
  struct Editing {
    std::vector<Glyph>& line;
    std::vector<std::size_t> starts;  // one for each character, then the end cursor's cell
    std::size_t position = 0;
    std::size_t redraw_from = 0;  // the first character to draw again; line's size: none
    std::size_t old_end = 0;      // the end cell before the key: cells up to it are blanked
    bool done = false;
    std::size_t End() const { return starts.back(); }
  };

  // Reads the cursor, and the window when it has changed size; text written from there never
  // lands on a cell that may hold some.
  [[nodiscard]] std::error_code RefreshCursor();
  [[nodiscard]] std::error_code TakeCursor(const ScreenInfo& info);
  [[nodiscard]] std::error_code PutAtCursor(Glyph glyph);
  [[nodiscard]] std::error_code LineFeed();
  [[nodiscard]] std::error_code WriteText(std::string_view text);

  // Line editor helpers; positions count characters from the line's start.
  [[nodiscard]] std::error_code EditLine(std::vector<Glyph>& line);
  [[nodiscard]] std::error_code Apply(Editing& edit, const Key& key);
  void Insert(Editing& edit, Glyph glyph);
  void EraseBefore(Editing& edit);
  void EraseUnder(Editing& edit);
  void Clear(Editing& edit);
  void Move(Editing& edit, KeyCode code);
  [[nodiscard]] std::error_code Finish(Editing& edit);
  [[nodiscard]] std::error_code DrawAgain(Editing& edit);
  [[nodiscard]] std::error_code FollowWindow(Editing& edit);
  [[nodiscard]] std::error_code FollowWindow(Editing& edit, const ScreenInfo& info);
  // Where the line's first character stands now that the window is `info.window` (a row above
  // the top where it went there), and whether the terminal re-wrapped the rows to put it there;
  // none when no way a terminal moves its rows puts the cursor where it is.
  struct Found {
    Coord first;
    bool rewrapped = false;
    std::size_t offset = 0;  // its cell counted along the paragraph (see anchor_offset_)
  };
  std::optional<Found> FindLine(const Editing& edit, const ScreenInfo& info);
  [[nodiscard]] std::error_code DrawFrom(Editing& edit, Found found);
  // Draws the whole line again from the top row when the cursor's cell is above it.
  [[nodiscard]] std::error_code ShowCursor(Editing& edit);
  // Finds the cells of the characters from `from` on; those before it keep theirs.
  void LayOut(Editing& edit, std::size_t from) const;
  bool Fits(const Editing& edit) const;
  void KeepWhatFits(Editing& edit);
  [[nodiscard]] std::error_code Place(std::size_t offset, Coord& cell);
  [[nodiscard]] std::error_code Redraw(const Editing& edit);

  Screen& screen_;
  Window window_;
  Attribute attribute_ = 0;
  Coord cursor_;
  // The cell of the line's first character while a line is read. It is above the window's top
  // where a terminal that re-wraps its rows put the line's first rows there: the line goes on in
  // the window, and what is above is not drawn.
  Coord anchor_;
  // The anchor's cell counted from the start of the terminal's paragraph it is in (its row
  // and the rows a terminal's auto-wrap joined to it above): its column, unless a re-wrap put
  // the start of that row's text on a row above it.
  std::size_t anchor_offset_ = 0;
  // Whether the terminal re-wraps its rows on a resize, once a resize has shown it.
  std::optional<bool> rewraps_;
};

}  // namespace console
