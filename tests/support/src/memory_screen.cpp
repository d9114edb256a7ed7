// SPDX-License-Identifier: MIT
#include "support/memory_screen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace console {
namespace {

// A line or cell index worked out in the screen's own ints, which are never negative there.
std::size_t Index(int value) { return static_cast<std::size_t>(value); }

}  // namespace

// `lines_` holds `above_` scrolled-off rows and then exactly `height_` window rows. Cell,
// KeepColumns, RewrapRows and ScrollUp rely on that sum, so a change to one must change the other.
MemoryScreen::MemoryScreen(int width, int height, Attribute attribute)
    : width_(width), height_(height), attribute_(attribute) {
  for (int y = 0; y < height; ++y) lines_.push_back(BlankLine(width, attribute));
}

// `used` starts at 0 whatever the fill, so a coloured blank row still counts as not drawn on. A
// negative width gives a row without cells.
MemoryScreen::Line MemoryScreen::BlankLine(int width, Attribute fill) const {
  return {std::vector<CellState>(static_cast<std::size_t>(std::max(width, 0)),
                                 CellState{Glyph(' '), fill}),
          false, 0};
}

void MemoryScreen::QueueText(std::string_view text) {
  for (const char c : text) keys_.push_back(Key{KeyCode::Char, Glyph(c)});
}

void MemoryScreen::Resize(int width, int height) {
  wrap_pending_row_.reset();
  if (rewrap_) {
    RewrapRows(width, height);
  } else {
    KeepColumns(width, height);
  }
  // The new size is stored last because RewrapRows still needs the old `width_` to count offsets
  // and the old `height_` to find the bottom rows.
  width_ = width;
  height_ = height;
}

void MemoryScreen::KeepColumns(int width, int height) {
  // With the cursor on row 5 and a new height of 4, two rows are pushed off: `above_` grows by 2
  // and the cursor ends on row 3. The resize below then drops the rows under the cursor that no
  // longer fit, or adds blank ones.
  const int pushed = std::max(0, cursor_.y - (height - 1));
  above_ += pushed;
  lines_.resize(Index(above_ + height), BlankLine(width, attribute_));
  for (Line& line : lines_) {
    line.cells.resize(static_cast<std::size_t>(width), CellState{Glyph(' '), attribute_});
    // A wide glyph cut in half is gone.
    if (width > 0 && line.cells.back().glyph.Width() == 2 && !line.cells.back().right_half) {
      // Both cells of a wide glyph hold the glyph, so width alone cannot tell the halves apart.
      // Only a left half in the last column has lost its partner.
      line.cells.back() = {Glyph(' '), attribute_};
    }
    line.used = std::min(line.used, width);
  }
  // A cursor one past the last column comes back to the last one here, so no wrap stays pending
  // across this kind of resize.
  cursor_ = {std::min(cursor_.x, width - 1), cursor_.y - pushed};
}

// Works paragraph by paragraph: glyphs are collected with offsets counted at the old width, laid
// into `laid` at the new one, and the window is then chosen from the result. The new width must be
// above zero, since offsets are divided by it.
void MemoryScreen::RewrapRows(int width, int height) {
  // A lower window loses the empty rows below the cursor first.
  int eaten = 0;
  // From height 10 to 6 with the cursor on row 3 and only rows 8 and 9 empty, two rows go and row
  // 7 stops the loop. The other two rows are taken off at the top, further down.
  while (height_ - eaten > height && height_ - 1 - eaten > cursor_.y &&
         lines_[static_cast<std::size_t>(above_ + height_ - 1 - eaten)].used == 0) {
    ++eaten;
  }
  lines_.resize(lines_.size() - static_cast<std::size_t>(eaten));
  // Still valid after the rows were dropped, since the loop above stops before the cursor's row.
  const std::size_t cursor_line = Index(above_ + cursor_.y);

  std::vector<Line> laid;
  std::size_t new_cursor_line = 0;
  int new_cursor_x = 0;
  for (std::size_t first = 0; first < lines_.size();) {
    // One paragraph: its glyphs with their offsets, and the cursor's offset if it is in it.
    std::size_t last = first;
    while (last + 1 < lines_.size() && lines_[last].wrapped) ++last;
    struct Placed {
      CellState cell;
      int offset;
    };
    std::vector<Placed> glyphs;
    int length = 0;
    std::optional<int> cursor;
    for (std::size_t i = first; i <= last; ++i) {
      const Line& line = lines_[i];
      // A joined row counts at its full old width, so that offsets run on without a gap; the
      // paragraph's last row counts only as far as it was drawn on.
      const int cells = i < last ? width_ : line.used;
      const int base = static_cast<int>(i - first) * width_;
      for (int x = 0; x < cells && x < static_cast<int>(line.cells.size()); ++x) {
        if (!line.cells[static_cast<std::size_t>(x)].right_half) {
          glyphs.push_back({line.cells[static_cast<std::size_t>(x)], base + x});
        }
      }
      length = base + cells;
      if (i == cursor_line) cursor = base + cursor_.x;
    }
    // Laid out again: each glyph at the next cell, or at the next row's start when it would
    // not fit; the cursor with the glyph it stood on, or as far past the end as it was.
    const std::size_t start = laid.size();
    // Each paragraph gets a row even when it has no glyphs, so empty lines survive the resize.
    laid.push_back(BlankLine(width, attribute_));
    int at = 0;  // the next cell, counted along the rows
    std::optional<int> cursor_at;
    // Adds rows until the one holding `cell` exists, marking each row it leaves as joined. At
    // width 4, cell 10 lies in row 2, so a paragraph with one row gets two more.
    const auto place = [&](int cell) {
      while (static_cast<int>(laid.size() - start) <= cell / width) {
        laid.back().wrapped = true;
        laid.push_back(BlankLine(width, attribute_));
      }
    };
    for (const Placed& glyph : glyphs) {
      const int cells = glyph.cell.glyph.Width();
      // A wide glyph cannot be laid out at all in a window one column wide, so it is dropped.
      if (cells > width) continue;
      // At width 5, a wide glyph due at cell 4 would need cells 4 and 5, so it moves to cell 5,
      // the start of the next row.
      if (at % width + cells > width) at += width - at % width;
      // Right halves are not in `glyphs`, so a cursor on one is found through the next glyph: wide
      // glyph at offset 2, cursor at 3, next glyph at offset 4 and laid at 4, gives 4 - (4 - 3) =
      // 3.
      if (cursor && !cursor_at && *cursor <= glyph.offset)
        cursor_at = at - (glyph.offset - *cursor);
      place(at);
      Line& row = laid[start + static_cast<std::size_t>(at / width)];
      row.cells[static_cast<std::size_t>(at % width)] = glyph.cell;
      if (cells == 2) {
        row.cells[Index(at % width + 1)] = {glyph.cell.glyph, glyph.cell.attribute, true};
      }
      row.used = at % width + cells;
      at += cells;
    }
    // Cells drawn on past the last glyph count as cells of the paragraph.
    const int glyphs_end =
        glyphs.empty() ? 0 : glyphs.back().offset + glyphs.back().cell.glyph.Width();
    const int end = at + std::max(0, length - glyphs_end);
    // A cursor past the paragraph's last cell goes back to just after it.
    if (cursor && (!cursor_at || *cursor >= length)) cursor_at = end;
    if (cursor) {
      const int c = std::max(*cursor_at, 0);
      // At width 5, a cursor after a paragraph of 10 cells has c = 10 and goes to row 1, column 5.
      // Placing cell 10 itself would join an extra blank row to the paragraph.
      if (c > 0 && c % width == 0 && c >= end) {
        // Just past the end of a paragraph that fills its last row: a wrap pending there.
        place(c - 1);
        new_cursor_line = start + static_cast<std::size_t>(c / width - 1);
        new_cursor_x = width;
      } else {
        place(c);
        new_cursor_line = start + static_cast<std::size_t>(c / width);
        new_cursor_x = c % width;
      }
    }
    first = last + 1;
  }
  // The window shows the last rows, and the cursor's.
  while (laid.size() < static_cast<std::size_t>(height))
    laid.push_back(BlankLine(width, attribute_));
  // Twelve rows laid out for a height of 5 give a top of 7. If the cursor is on row 4, the top
  // becomes 4 and the rows from 9 on are dropped, so that the window still ends with the last
  // line.
  std::size_t top = laid.size() - static_cast<std::size_t>(height);
  if (new_cursor_line < top) {
    top = new_cursor_line;
    laid.resize(top + static_cast<std::size_t>(height));
  }
  lines_ = std::move(laid);
  above_ = static_cast<int>(top);
  cursor_ = {new_cursor_x, static_cast<int>(new_cursor_line - top)};
}

// Only one failure is held at a time; a second call replaces the first.
void MemoryScreen::FailOn(Operation operation, std::errc error, int nth) {
  failure_ = Failure{operation, error, nth};
}

// With a count of 3, two calls of the operation pass and the third fails. The failure is then
// forgotten, so later calls succeed again.
std::error_code MemoryScreen::Check(Operation operation) {
  if (!failure_ || failure_->operation != operation) return {};
  if (--failure_->countdown > 0) return {};
  const std::errc error = failure_->error;
  failure_.reset();
  return std::make_error_code(error);
}

// Takes window coordinates and adds `above_`. A cursor waiting one past the last column is not a
// valid cell here and would throw.
MemoryScreen::CellState& MemoryScreen::Cell(Coord cell) {
  if (cell.x < 0 || cell.x >= width_ || cell.y < 0 || cell.y >= height_) {
    throw std::out_of_range("cell outside the screen buffer");
  }
  return lines_[Index(above_ + cell.y)].cells[static_cast<std::size_t>(cell.x)];
}

const MemoryScreen::CellState& MemoryScreen::Cell(Coord cell) const {
  return const_cast<MemoryScreen*>(this)->Cell(cell);
}

std::string MemoryScreen::Row(int y) const {
  std::string row;
  for (int x = 0; x < width_; ++x) {
    if (!Cell({x, y}).right_half) row.append(Cell({x, y}).glyph.View());
  }
  return row;
}

std::vector<std::string> MemoryScreen::AllRows() const {
  std::vector<std::string> rows;
  for (const Line& line : lines_) {
    std::string row;
    for (const CellState& cell : line.cells) {
      if (!cell.right_half) row.append(cell.glyph.View());
    }
    rows.push_back(row);
  }
  return rows;
}

// A `last` beyond the final line asks for the whole text, and `end` is then ignored. Otherwise the
// row `last` is cut at `end` and keeps its trailing blanks, so text before the cursor includes the
// spaces typed there.
std::string MemoryScreen::TextUpTo(std::size_t last, int end) const {
  std::string text;
  std::string paragraph;
  // When nothing but blanks is found, npos + 1 wraps to 0 and the whole string is erased.
  const auto trim = [](std::string& part) { part.erase(part.find_last_not_of(' ') + 1); };
  for (std::size_t i = 0; i <= last && i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    const int cells = i == last ? std::min(end, width_) : line.wrapped ? width_ : line.used;
    for (int x = 0; x < cells; ++x) {
      const CellState& cell = line.cells[static_cast<std::size_t>(x)];
      if (!cell.right_half) paragraph.append(cell.glyph.View());
    }
    if (i == last || !line.wrapped) {
      if (i != last) trim(paragraph);
      text += paragraph;
      paragraph.clear();
      if (i != last) text += '\n';
    }
  }
  if (last >= lines_.size()) {
    trim(text);
    text.erase(text.find_last_not_of('\n') + 1);
  }
  return text;
}

std::string MemoryScreen::Text() const { return TextUpTo(lines_.size(), 0); }

std::string MemoryScreen::TextBeforeCursor(bool with_its_cell) const {
  return TextUpTo(Index(above_ + cursor_.y), cursor_.x + (with_its_cell ? 1 : 0));
}

// Must run before a cell is overwritten, while the cell still says which half it is. Both cells
// become plain blanks with `right_half` back to false.
void MemoryScreen::BreakWide(Coord cell) {
  CellState& state = Cell(cell);
  if (state.right_half) {
    Cell({cell.x - 1, cell.y}) = {Glyph(' '), state.attribute};
    state = {Glyph(' '), state.attribute};
  } else if (state.glyph.Width() == 2) {
    Cell({cell.x + 1, cell.y}) = {Glyph(' '), state.attribute};
    state = {Glyph(' '), state.attribute};
  }
}

std::error_code MemoryScreen::BeginIo() {
  // Rows are joined only when the next row's first glyph follows directly, so a call like this one
  // in between forgets the pending row.
  wrap_pending_row_.reset();
  if (std::error_code error = Check(Operation::BeginIo)) return error;
  ++io_depth_;
  return {};
}

std::error_code MemoryScreen::EndIo() {
  wrap_pending_row_.reset();
  // The depth drops even when a failure is reported, whereas BeginIo raises it only on success.
  --io_depth_;
  return Check(Operation::EndIo);
}

std::error_code MemoryScreen::GetInfo(ScreenInfo& info) {
  wrap_pending_row_.reset();
  ++get_info_count_;
  if (std::error_code error = Check(Operation::GetInfo)) return error;
  info.window = {0, 0, width_ - 1, height_ - 1};
  // One past the last column, as tmux reports a pending wrap, is brought back inside.
  info.cursor = {std::min(cursor_.x, width_ - 1), cursor_.y};
  info.attribute = attribute_;
  info.wrap_may_be_pending =
      cursor_.x >= width_ || (report_pending_wrap_ && cursor_.x == width_ - 1);
  info.rewraps_rows = report_rewrap_;
  return {};
}

std::error_code MemoryScreen::PutGlyph(Coord cell, Glyph glyph, Attribute attribute) {
  const std::optional<int> pending = std::exchange(wrap_pending_row_, std::nullopt);
  if (std::error_code error = Check(Operation::PutGlyph)) return error;
  if (glyph.Width() == 2 && cell.x + 1 >= width_) {
    throw std::out_of_range("a wide glyph split over two rows");
  }
  BreakWide(cell);
  if (glyph.Width() == 2) {
    // The new right half may land on another wide glyph's left half. Without this, that glyph's
    // own right half would be left behind and Row would skip its cell.
    BreakWide({cell.x + 1, cell.y});
    Cell({cell.x + 1, cell.y}) = {glyph, attribute, true};
  }
  Cell(cell) = {glyph, attribute};
  Line& line = lines_[Index(above_ + cell.y)];
  line.used = std::max(line.used, cell.x + glyph.Width());
  // What a VT screen draws with its terminal's auto-wrap.
  if (pending && cell.x == 0 && cell.y == *pending + 1) {
    lines_[Index(above_ + *pending)].wrapped = true;
  }
  if (glyph.Width() == 1 && cell.x == width_ - 1) wrap_pending_row_ = cell.y;
  return {};
}

std::error_code MemoryScreen::SetCursor(Coord cell) {
  wrap_pending_row_.reset();
  if (std::error_code error = Check(Operation::SetCursor)) return error;
  Cell(cell);  // throws when the device aims outside the buffer
  cursor_ = cell;
  return {};
}

std::error_code MemoryScreen::ScrollUp(const Window& window, Attribute fill) {
  const std::optional<int> pending = std::exchange(wrap_pending_row_, std::nullopt);
  if (std::error_code error = Check(Operation::ScrollUp)) return error;
  if (window != Window{0, 0, width_ - 1, height_ - 1}) {
    throw std::out_of_range("a scroll of part of the screen");
  }
  // The top line goes above the top; a blank one comes in at the bottom.
  lines_.push_back(BlankLine(width_, fill));
  // No row is moved: raising `above_` by one shifts the window down over `lines_`, while the
  // cursor keeps its place in the window.
  ++above_;
  // The row just filled is now one higher. In a window of 24 rows, 23 becomes 22, so a glyph at
  // the start of row 23 still joins the two.
  if (pending == window.bottom) wrap_pending_row_ = window.bottom - 1;
  ++scrolls_;
  return {};
}

std::error_code MemoryScreen::EraseToEnd(const Window& window, Coord cell, Attribute fill) {
  wrap_pending_row_.reset();
  if (std::error_code error = Check(Operation::EraseToEnd)) return error;
  if (window != Window{0, 0, width_ - 1, height_ - 1}) {
    throw std::out_of_range("an erase in another window");
  }
  Cell(cell);  // throws when the device aims outside the buffer
  // An erase starting on a right half must also blank the left half, which lies outside the erased
  // range.
  BreakWide(cell);
  // As in tmux, an erase from a row's first column parts it from the row above.
  const auto first = Index(above_ + cell.y);
  if (rewrap_ && cell.x == 0 && first > 0) lines_[first - 1].wrapped = false;
  for (Coord at = cell; at.y < height_; at = {0, at.y + 1}) {
    Line& line = lines_[Index(above_ + at.y)];
    for (int x = at.x; x < width_; ++x)
      line.cells[static_cast<std::size_t>(x)] = {Glyph(' '), fill};
    // Erased cells no longer count as drawn on: the first row is cut at the starting column and
    // those below it at 0, which lets RewrapRows drop them when the window gets lower.
    line.used = std::min(line.used, at.x);
    if (at.y > cell.y) line.wrapped = false;
  }
  return {};
}

std::error_code MemoryScreen::ReadKey(Key& key) {
  // Checked before the queue is touched, so a failing read loses no key.
  if (std::error_code error = Check(Operation::ReadKey)) return error;
  while (!keys_.empty()) {
    const std::variant<Key, Coord, Size> next = keys_.front();
    keys_.pop_front();
    if (const Key* queued = std::get_if<Key>(&next)) {
      key = *queued;
      return {};
    }
    if (const Size* size = std::get_if<Size>(&next)) {
      Resize(size->width, size->height);
      key = {KeyCode::Resize, {}};
      return {};
    }
    wrap_pending_row_.reset();
    const Coord moved = std::get<Coord>(next);
    // No key is returned for a cursor move; the loop goes on to the next entry, and an emptied
    // queue reads as Closed.
    cursor_ = {std::min(moved.x, width_ - 1), std::min(moved.y, height_ - 1)};
  }
  key = {KeyCode::Closed, {}};
  return {};
}

}  // namespace console
