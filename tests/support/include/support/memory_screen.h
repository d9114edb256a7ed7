// SPDX-License-Identifier: MIT
// A screen held in memory: a grid of cells, a cursor and a queue of keys. For tests of the
// device, which check the resulting grid and cursor rather than any byte stream.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/screen.h"

namespace console {

class MemoryScreen final : public Screen {
 public:
  enum class Operation {
    BeginIo,
    EndIo,
    GetInfo,
    PutGlyph,
    SetCursor,
    ScrollUp,
    ReadKey,
    EraseToEnd
  };

  // The window covers the whole buffer, whose top-left cell is (0, 0).
  MemoryScreen(int width, int height, Attribute attribute);

  void PlaceCursor(Coord cell) { cursor_ = cell; }
  void QueueKey(Key key) { keys_.push_back(key); }
  // When the reader gets this far in the queue, the cursor is moved as if by someone else (and
  // kept inside the window as it is by then).
  void QueueCursorMove(Coord cell) { keys_.push_back(cell); }
  // When the reader gets this far, the window takes the new size (see Resize) and the reader is
  // handed KeyCode::Resize.
  void QueueResize(int width, int height) { keys_.push_back(Size{width, height}); }
  // The window changes size as a terminal that does not rewrap its lines changes it: every row
  // keeps its columns, cut at the new width or filled with blanks; a window that no longer
  // reaches down to the cursor's row pushes the rows up with it, and the cursor stays inside.
  // Once Rewrap is on, as tmux changes it instead (see Rewrap).
  void Resize(int width, int height);
  // Resizes re-wrap the rows, as tmux does: a row that a glyph in its last column was followed
  // by one at the start of the next row (the auto-wrap of a terminal, which a screen of VT
  // sequences draws the line with) is joined to that row. Every row so joined, with the rows
  // scrolled off the top, is laid out again at the new width, a wide glyph that does not fit
  // starting the next row; the cursor goes with the cell it stood on, or to just after the
  // paragraph's last cell where it stood past it, and then one past the last column where the
  // paragraph now fills its last row.
  // An erase from a row's first column parts the row from the one above. Rows below the cursor with
  // nothing in them go first when the window gets lower; the window shows the last rows, and pulls
  // rows back from above the top when there are fewer.
  void Rewrap(bool on) { rewrap_ = on; }
  // What GetInfo says of re-wrapping; none by default.
  void ReportRewrapping(std::optional<bool> rewraps) { report_rewrap_ = rewraps; }
  // Makes GetInfo say, as a terminal does, that a wrap may be pending whenever the cursor is in
  // the last column.
  void ReportPendingWrap(bool on) { report_pending_wrap_ = on; }
  // Queues one Char key a byte.
  void QueueText(std::string_view text);
  // Makes the n-th next call of `operation` (1 = the next) fail with `error`.
  void FailOn(Operation operation, std::errc error, int nth = 1);

  // The glyphs of a row, with trailing blanks kept: one per cell, a wide one once for its two.
  std::string Row(int y) const;
  // The rows scrolled or pushed off the top, oldest first, then the window's, as Row shows them.
  std::vector<std::string> AllRows() const;
  // The text of those rows as their paragraphs (rows joined by an auto-wrap) hold it, whatever
  // the width they are laid out at: the paragraphs one a line, each without its trailing blanks,
  // and no empty ones at the end. Up to the cursor's cell, or up to and with it, only.
  std::string Text() const;
  std::string TextBeforeCursor(bool with_its_cell) const;
  // The cursor's row is not joined to the one above it.
  bool CursorRowStartsAParagraph() const {
    const int line = above_ + cursor_.y;
    return line == 0 || !lines_[static_cast<std::size_t>(line - 1)].wrapped;
  }
  Attribute AttributeAt(Coord cell) const { return Cell(cell).attribute; }
  Coord Cursor() const { return cursor_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int ScrollCount() const { return scrolls_; }
  int IoDepth() const { return io_depth_; }
  int GetInfoCount() const { return get_info_count_; }
  // Keys, cursor moves and resizes still queued.
  std::size_t Queued() const { return keys_.size(); }

  std::error_code BeginIo() override;
  std::error_code EndIo() override;
  std::error_code GetInfo(ScreenInfo& info) override;
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override;
  std::error_code SetCursor(Coord cell) override;
  std::error_code ScrollUp(const Window& window, Attribute fill) override;
  std::error_code ReadKey(Key& key) override;
  std::error_code EraseToEnd(const Window& window, Coord cell, Attribute fill) override;

 private:
  struct CellState {
    Glyph glyph{' '};
    Attribute attribute = 0;
    bool right_half = false;  // the second cell of the wide glyph to its left
  };
  struct Line {
    std::vector<CellState> cells;
    bool wrapped = false;  // joined to the next line by an auto-wrap
    int used = 0;          // cells up to the last one drawn on
  };
  struct Size {
    int width;
    int height;
  };
  struct Failure {
    Operation operation;
    std::errc error;
    int countdown;
  };

  std::error_code Check(Operation operation);
  CellState& Cell(Coord cell);
  // Blanks the wide glyph that has a half in the cell, as a terminal does when either half is
  // drawn over.
  void BreakWide(Coord cell);
  const CellState& Cell(Coord cell) const;
  Line BlankLine(int width, Attribute fill) const;
  void KeepColumns(int width, int height);
  void RewrapRows(int width, int height);
  // The text up to the cell `end` along the rows of line `last` (or all of it).
  std::string TextUpTo(std::size_t last, int end) const;

  int width_;
  int height_;
  Attribute attribute_;
  std::vector<Line> lines_;              // those scrolled off the top, then the window's
  int above_ = 0;                        // lines scrolled off the top
  Coord cursor_;                         // x may be one past the last column: a wrap is pending
  std::optional<int> wrap_pending_row_;  // its last column was just drawn on
  bool rewrap_ = false;
  std::optional<bool> report_rewrap_;
  std::deque<std::variant<Key, Coord, Size>> keys_;
  std::optional<Failure> failure_;
  int scrolls_ = 0;
  int io_depth_ = 0;
  int get_info_count_ = 0;
  bool report_pending_wrap_ = false;
};

}  // namespace console
