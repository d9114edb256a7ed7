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
  return TakeCursor(info);
}

std::error_code Device::TakeCursor(const ScreenInfo& info) {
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
    ScreenInfo info;
    if (std::error_code refresh = screen_.GetInfo(info)) return refresh;
    if (std::error_code refresh = TakeCursor(info)) return refresh;
    // A wrap that may be pending put the line's start on the next row. The terminal's cursor
    // goes there before the first key: a resize that comes first finds the line from where the
    // cursor is, and the cell it stood on may hold text that the line must not cover.
    if (cursor_ != Clamp(info.cursor, window_)) {
      if (std::error_code moved = screen_.SetCursor(cursor_)) return moved;
    }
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
  const auto width = static_cast<std::size_t>(window_.Width());
  const auto put = [&](std::size_t offset, Glyph glyph) -> std::error_code {
    if (anchor_.y + static_cast<int>(offset / width) < window_.top) return {};  // not shown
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
  // A line drawn up to the end of a row has the cell its end cursor goes to drawn as well, at
  // the start of the next row: a terminal's auto-wrap takes the two rows for one then (a cursor
  // movement to that cell would make it a row of its own), which is what re-wrapping them on a
  // resize goes by.
  if (from < edit.line.size() && next == edit.End() && next % width == 0) {
    if (std::error_code error = put(next, Glyph(' '))) return error;
  }
  return {};
}

std::error_code Device::EditLine(std::vector<Glyph>& line) {
  anchor_ = cursor_;
  anchor_offset_ = static_cast<std::size_t>(anchor_.x - window_.left);
  Editing edit{line, {}};
  LayOut(edit, 0);
  for (;;) {
    Key key;
    if (std::error_code error = screen_.ReadKey(key)) return error;
    edit.old_end = edit.End();
    edit.redraw_from = line.size();
    if (std::error_code error = Apply(edit, key)) return error;
    if (edit.done) return {};
    if (std::error_code error = ShowCursor(edit)) return error;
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

// Back from a stop, or told to go on without one. Where the cursor still stands where the line
// left it, nothing was written meanwhile: the line is drawn again where it is, over whatever may
// have changed in it, and never a second time beside itself. Where it has moved, a shell has had
// the screen (and reported the stop): the line is drawn anew where the cursor now is.
std::error_code Device::DrawAgain(Editing& edit) {
  ScreenInfo info;
  if (std::error_code error = screen_.GetInfo(info)) return error;
  const bool usable = info.window.Width() >= 1 && info.window.Height() >= 1;
  const bool same_size =
      info.window.Width() == window_.Width() && info.window.Height() == window_.Height();
  if (usable && same_size && info.cursor == cursor_) {
    window_ = info.window;
    edit.old_end = edit.End();
    edit.redraw_from = 0;
    return {};
  }
  // Resized meanwhile: where the cursor is where the terminal would have moved it with the
  // line's rows, the line is still there.
  if (usable && !same_size) {
    if (const std::optional<Found> found = FindLine(edit, info)) {
      window_ = info.window;
      return DrawFrom(edit, *found);
    }
  }
  if (std::error_code error = TakeCursor(info)) return error;
  anchor_ = cursor_;
  anchor_offset_ = static_cast<std::size_t>(anchor_.x - window_.left);
  KeepWhatFits(edit);
  edit.old_end = edit.End();  // the old cells are not ours to blank any more
  edit.redraw_from = 0;
  return {};
}

std::error_code Device::FollowWindow(Editing& edit) {
  ScreenInfo info;
  if (std::error_code error = screen_.GetInfo(info)) return error;
  return FollowWindow(edit, info);
}

// The window changed size: the line is found where the terminal moved it, what it showed is
// erased, and it is drawn again from its start in the new geometry.
std::error_code Device::FollowWindow(Editing& edit, const ScreenInfo& info) {
  if (info.window.Width() < 1 || info.window.Height() < 1) return {};
  // No way a terminal moves rows puts the cursor where it is (someone else moved it, or the
  // rows were moved in a way not foreseen): the line is drawn anew from the cursor, which keeps
  // clear of everything before it.
  Coord cursor = Clamp(info.cursor, info.window);
  if (info.wrap_may_be_pending && cursor.x == info.window.right)
    cursor = {info.window.left, cursor.y + 1};
  const Found found =
      FindLine(edit, info)
          .value_or(Found{cursor, false, static_cast<std::size_t>(cursor.x - info.window.left)});
  window_ = info.window;
  return DrawFrom(edit, found);
}

namespace {

// One way a terminal may have moved the line's rows when the window's width changed.
struct Outcome {
  bool rewrapped;
  int cursor_row;  // counted from the paragraph's first row
  int cursor_column;
  Coord first;  // the line's first character: its column, and its row counted likewise
  int offset;   // the first character's cell, counted along the paragraph
};

bool Later(Coord a, Coord b) { return a.y != b.y ? a.y > b.y : a.x > b.x; }

}  // namespace

// Where the line's rows went is read off where the terminal now shows the cursor, which stood
// on the line's cell `c`. The line's first row is taken to start a row of the terminal's own
// (the line is read after a line end, which the program's always is). There are two kinds of
// terminal:
//
// - Those that keep each row's columns (xterm, the Windows console host, libvterm) cut the rows
//   at a narrower width or pad them at a wider one, and keep the cursor in its column (or the
//   last one).
// - Those that re-wrap (tmux, GNU screen, VTE, kitty, Windows Terminal) join the rows that they
//   wrapped themselves, by auto-wrap, into one paragraph and lay it out again at the new width;
//   a row reached by a cursor movement is a hard line, which is only cut into pieces when it is
//   longer than the new width. The screen draws the line's rows with auto-wrap where it can,
//   so the line from the start of its first row is one paragraph, and the cursor lands on the
//   same cell of it (the cell after a line that ends with its row is drawn too, so that the
//   cursor's row is part of it). Rows that are hard lines all the same (after a wide character
//   at a row's end, or on a screen that cannot auto-wrap) are each laid out again on their own.
//
// The column the cursor is now in tells the kinds apart in most cases; where a pending wrap is
// reported after a re-wrap, the cursor may stand past the last column, at the start of the next
// row. Where both kinds fit with the line in different places, the screen's word on the
// terminal decides, or what an earlier resize has shown; failing both, the place further down
// is taken: the rows above the line's start may hold the area line and anything else written
// before, and are never erased, at the cost of leaving a stale row of the line above it.
std::optional<Device::Found> Device::FindLine(const Editing& edit, const ScreenInfo& info) {
  const int old_width = window_.Width();
  const int width = info.window.Width();
  const int c = static_cast<int>(edit.starts[edit.position]);
  const int a = anchor_.x - window_.left;
  const int row = c / old_width;
  const int column = c % old_width;
  // Re-wrapped, the cells are counted from the paragraph's start, which may be rows above the
  // line's first one (a start column past a narrower window's width went to a row of its own).
  const int p = static_cast<int>(anchor_offset_);
  const int cursor = p + c - a;
  const Coord wrapped_first{a % width, a / width};
  const Outcome outcomes[] = {
      {false,
       row,
       std::min(column, width - 1),
       {std::min(a, width - 1), 0},
       std::min(a, width - 1)},
      {true, cursor / width, cursor % width, {p % width, p / width}, p},
      {true, row * ((old_width + width - 1) / width) + column / width, column % width,
       wrapped_first, a},
  };
  const int x = info.cursor.x - info.window.left;
  const bool pending = info.wrap_may_be_pending && x == width - 1;
  std::optional<Found> found[2];  // kept, rewrapped: the furthest down of each kind
  const auto consider = [&](const Outcome& outcome, int first_row) {
    const Found place{{info.window.left + outcome.first.x, first_row + outcome.first.y},
                      outcome.rewrapped,
                      static_cast<std::size_t>(outcome.offset)};
    std::optional<Found>& slot = found[outcome.rewrapped ? 1 : 0];
    if (!slot || Later(place.first, slot->first)) slot = place;
  };
  for (const Outcome& outcome : outcomes) {
    if (outcome.cursor_column == x) consider(outcome, info.cursor.y - outcome.cursor_row);
    // Only a re-wrap leaves the cursor just past a full row: one that keeps the columns keeps
    // it on its cell, or brings it into the last column.
    if (pending && outcome.rewrapped && outcome.cursor_column == 0) {
      consider(outcome, info.cursor.y - outcome.cursor_row + 1);
    }
  }
  const std::optional<Found>& kept = found[0];
  const std::optional<Found>& rewrapped = found[1];
  const std::optional<bool> known = info.rewraps_rows ? info.rewraps_rows : rewraps_;
  if (kept && rewrapped) {
    if (kept->first == rewrapped->first) {
      // The same place either way. The re-wrapped count of the paragraph's cells is kept for the
      // next resize, which a terminal that keeps its columns never uses.
      Found both = known.value_or(false) ? *rewrapped : *kept;
      both.offset = rewrapped->offset;
      return both;
    }
    if (known) return *known ? rewrapped : kept;
    return Later(rewrapped->first, kept->first) ? rewrapped : kept;
  }
  if (kept.has_value() != rewrapped.has_value()) rewraps_ = rewrapped.has_value();
  return rewrapped ? rewrapped : kept;
}

// Erases what the line showed, from its first character on (or the whole window, where its
// start went above the top), and has it drawn again from there. Erasing to the window's end
// takes whatever a terminal made of the old rows below the start, however it moved them.
std::error_code Device::DrawFrom(Editing& edit, Found found) {
  // Past a wrap pending on the bottom row, the line starts on a row that comes in below.
  for (; found.first.y > window_.bottom; --found.first.y) {
    if (std::error_code error = screen_.ScrollUp(window_, attribute_)) return error;
  }
  const bool start_shown = found.first.y >= window_.top;
  if (start_shown || found.rewrapped) {
    // A terminal that re-wraps keeps the rows it pushed above the top as they are now, the
    // line's first rows at the new width: the line goes on from them in the window. Drawing
    // it all again from the top would leave them there as a stale copy, and joined to it.
    anchor_ = {std::clamp(found.first.x, window_.left, window_.right), found.first.y};
  } else {
    // The rows that went above the top keep their old columns: the top row holds one of the
    // line's later rows, which start in the first column, and the line is drawn whole again.
    anchor_ = Clamp(found.first, window_);
  }
  anchor_offset_ = found.offset;
  Coord erase_from = start_shown ? anchor_ : Coord{window_.left, window_.top};
  // An erase from a row's first column parts it from the row above (tmux then takes the two for
  // paragraphs of their own): where the line goes on from that row, the first cell is drawn
  // over instead.
  const bool continued = found.rewrapped && erase_from.x == window_.left &&
                         (!start_shown || anchor_offset_ > 0) && window_.Width() > 1;
  if (continued) ++erase_from.x;
  // Parted from the row above, the anchor's row starts a paragraph.
  if (erase_from.x == window_.left && erase_from.y == anchor_.y) {
    anchor_offset_ = static_cast<std::size_t>(anchor_.x - window_.left);
  }
  if (std::error_code error = screen_.EraseToEnd(window_, erase_from, attribute_)) return error;
  KeepWhatFits(edit);
  edit.old_end = edit.End();  // erased already
  if (continued) {
    const auto row_start = static_cast<std::size_t>(erase_from.y - anchor_.y) *
                           static_cast<std::size_t>(window_.Width());
    edit.old_end = std::max(edit.old_end, row_start + 1);
  }
  edit.redraw_from = 0;
  return {};
}

// The cursor cannot stand above the window's top: a cursor taken to a cell of the line there
// has the line drawn whole again from the top row. The rows above keep the copy they hold.
std::error_code Device::ShowCursor(Editing& edit) {
  const auto width = static_cast<std::size_t>(window_.Width());
  const int row = anchor_.y + static_cast<int>(edit.starts[edit.position] / width);
  if (row >= window_.top) return {};
  anchor_.y = window_.top;
  anchor_offset_ = static_cast<std::size_t>(anchor_.x - window_.left);
  if (std::error_code error = screen_.EraseToEnd(window_, {window_.left, window_.top}, attribute_))
    return error;
  edit.old_end = edit.End();
  edit.redraw_from = 0;
  return {};
}

}  // namespace console
