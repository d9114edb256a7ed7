// SPDX-License-Identifier: MIT
// A screen held in memory: a grid of cells, a cursor and a queue of keys. For tests of the
// device, which check the resulting grid and cursor rather than any byte stream.
#pragma once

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
  enum class Operation { BeginIo, EndIo, GetInfo, PutGlyph, SetCursor, ScrollUp, ReadKey };

  // The window covers the whole buffer, whose top-left cell is (0, 0).
  MemoryScreen(int width, int height, Attribute attribute);

  void PlaceCursor(Coord cell) { cursor_ = cell; }
  void QueueKey(Key key) { keys_.push_back(key); }
  // When the reader gets this far in the queue, the cursor is moved as if by someone else.
  void QueueCursorMove(Coord cell) { keys_.push_back(cell); }
  // Queues one Char key a byte.
  void QueueText(std::string_view text);
  // Makes the n-th next call of `operation` (1 = the next) fail with `error`.
  void FailOn(Operation operation, std::errc error, int nth = 1);

  // The glyphs of a row, with trailing blanks kept: one per cell, a wide one once for its two.
  std::string Row(int y) const;
  Attribute AttributeAt(Coord cell) const { return Cell(cell).attribute; }
  Coord Cursor() const { return cursor_; }
  int ScrollCount() const { return scrolls_; }
  int IoDepth() const { return io_depth_; }
  int GetInfoCount() const { return get_info_count_; }

  std::error_code BeginIo() override;
  std::error_code EndIo() override;
  std::error_code GetInfo(ScreenInfo& info) override;
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override;
  std::error_code SetCursor(Coord cell) override;
  std::error_code ScrollUp(const Window& window, Attribute fill) override;
  std::error_code ReadKey(Key& key) override;

 private:
  struct CellState {
    Glyph glyph{' '};
    Attribute attribute = 0;
    bool right_half = false;  // the second cell of the wide glyph to its left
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

  int width_;
  int height_;
  Attribute attribute_;
  std::vector<CellState> cells_;
  Coord cursor_;
  std::deque<std::variant<Key, Coord>> keys_;
  std::optional<Failure> failure_;
  int scrolls_ = 0;
  int io_depth_ = 0;
  int get_info_count_ = 0;
};

}  // namespace console
