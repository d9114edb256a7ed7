// SPDX-License-Identifier: MIT
// The console device on the in-memory screen: any window, writes, line reads with any keys,
// the cursor moved by others, redraws, the window resized while a line is read or between
// calls, a cursor in the last column that may have a wrap pending, and failures of any screen
// call.
//
// Input: the window's width and height and the cursor's cell, then operations until the input
// ends (see Run). Checked, through a screen that watches every call: the device draws only
// inside the window as it is at the time and only between BeginIo and EndIo, returns to no I/O
// after each call, reports an error exactly when a screen call failed, leaves written text just
// before the cursor, and shows a line it has read where it was typed (in the columns where it
// started, unless a narrower window pushed it left), with the cursor at the start of the next
// row; a resize draws the line again in the new window, and what it showed in the old one goes;
// a redraw with the cursor where the line left it keeps the line where it is. The cell of a
// cursor in the last column that may have a wrap pending is never written over.
//
// On a screen that re-wraps its rows as tmux does (the third byte of the input says), the text
// before a line read is still there afterwards, however the rows were laid out again, and the
// line follows it once.
//
// Every character takes one cell here: keys and written text are single bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/device.h"
#include "fuzz_input.h"
#include "support/memory_screen.h"

namespace {

using console::Attribute;
using console::Coord;
using console::Device;
using console::Glyph;
using console::Key;
using console::KeyCode;
using console::MemoryScreen;
using console::Screen;
using console::ScreenInfo;
using console::Window;

constexpr int kMaxWidth = 200;
constexpr int kMaxHeight = 60;

// The screen's rows as they were at one moment, and how often it had scrolled by then.
struct Snapshot {
  std::vector<std::string> rows;
  int scrolls = 0;
};

Snapshot Take(const MemoryScreen& screen) {
  Snapshot snapshot;
  for (int y = 0; y < screen.Height(); ++y) snapshot.rows.push_back(screen.Row(y));
  snapshot.scrolls = screen.ScrollCount();
  return snapshot;
}

// The snapshot as the screen shows it after scrolling to `scrolls` and then a resize to `width`
// by `height` that pushed the rows up by `pushed`: each row keeps its columns.
Snapshot AfterResize(const Snapshot& before, int scrolls, int pushed, int width, int height) {
  Snapshot after;
  const int moved = scrolls - before.scrolls + pushed;
  const auto old_height = static_cast<int>(before.rows.size());
  for (int y = 0; y < height; ++y) {
    const int source = y + moved;
    std::string row = source < old_height ? before.rows[static_cast<std::size_t>(source)] : "";
    row.resize(static_cast<std::size_t>(width), ' ');
    after.rows.push_back(row);
  }
  after.scrolls = scrolls;
  return after;
}

// Rows left empty count for nothing between the texts of a screen.
std::string WithoutEmptyParagraphs(std::string text) {
  for (std::size_t at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at)) {
    text.erase(at, 1);
  }
  if (text.starts_with('\n')) text.erase(0, 1);
  return text;
}

Window WholeWindow(const MemoryScreen& screen) {
  return {0, 0, screen.Width() - 1, screen.Height() - 1};
}

// Passes every call on to the memory screen, and checks how the device uses it.
class WatchedScreen final : public Screen {
 public:
  explicit WatchedScreen(MemoryScreen& screen) : screen_(screen), window_(WholeWindow(screen)) {}

  // Called before each device call; after it, whether a screen call failed meanwhile.
  void StartCall() {
    failed_ = false;
    background_ = Take(screen_);
    drawn_ = background_;
    for (std::string& row : drawn_.rows) row.assign(row.size(), ' ');
    narrowest_ = screen_.Width();
    erased_from_the_top_ = false;
  }
  bool Failed() const { return failed_; }
  int Depth() const { return depth_; }
  // The screen as it was before the call, as the resizes during the call have moved and cut it:
  // what it shows where the device has not drawn.
  const Snapshot& Background() const { return background_; }
  // Whether the device drew on the cell during the call, where the cell is now.
  bool Drawn(int x, int y) const {
    return drawn_.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != ' ';
  }
  // The narrowest width the window had during the call.
  int Narrowest() const { return narrowest_; }
  // The window changed size between calls.
  void Resized() { window_ = WholeWindow(screen_); }
  // The device erased the whole window during the call, to draw the line whole from the top.
  bool ErasedFromTheTop() const { return erased_from_the_top_; }

  std::error_code BeginIo() override {
    fuzz::Require(depth_ == 0, "BeginIo is not nested");
    const std::error_code error = Watch(screen_.BeginIo());
    if (!error) ++depth_;
    return error;
  }
  std::error_code EndIo() override {
    fuzz::Require(depth_ == 1, "EndIo follows a BeginIo that succeeded");
    --depth_;
    return Watch(screen_.EndIo());
  }
  std::error_code GetInfo(ScreenInfo& info) override {
    InIo("GetInfo");
    return Watch(screen_.GetInfo(info));
  }
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override {
    InIo("PutGlyph");
    Inside(cell, "a glyph goes into a cell of the window");
    const std::error_code error = Watch(screen_.PutGlyph(cell, glyph, attribute));
    if (!error)
      drawn_.rows[static_cast<std::size_t>(cell.y)][static_cast<std::size_t>(cell.x)] = '#';
    return error;
  }
  std::error_code SetCursor(Coord cell) override {
    InIo("SetCursor");
    Inside(cell, "the cursor goes to a cell of the window");
    return Watch(screen_.SetCursor(cell));
  }
  std::error_code ScrollUp(const Window& window, Attribute fill) override {
    InIo("ScrollUp");
    fuzz::Require(window == window_, "the device scrolls the whole window");
    const std::error_code error = Watch(screen_.ScrollUp(window, fill));
    if (!error)
      drawn_ = AfterResize(drawn_, screen_.ScrollCount(), 0, screen_.Width(), screen_.Height());
    return error;
  }
  std::error_code EraseToEnd(const Window& window, Coord cell, Attribute fill) override {
    InIo("EraseToEnd");
    fuzz::Require(window == window_, "the device erases in the whole window");
    Inside(cell, "an erase starts in a cell of the window");
    const std::error_code error = Watch(screen_.EraseToEnd(window, cell, fill));
    if (cell == Coord{window_.left, window_.top}) erased_from_the_top_ = true;
    if (!error) {
      for (Coord at = cell; at.y <= window_.bottom; at = {window_.left, at.y + 1}) {
        for (; at.x <= window_.right; ++at.x) {
          drawn_.rows[static_cast<std::size_t>(at.y)][static_cast<std::size_t>(at.x)] = '#';
        }
      }
    }
    return error;
  }
  std::error_code ReadKey(Key& key) override {
    InIo("ReadKey");
    // Where the cursor is when the window changes, unless others move it first.
    const int cursor_row = screen_.Cursor().y;
    const std::error_code error = Watch(screen_.ReadKey(key));
    if (!error && key.code == KeyCode::Resize) {
      window_ = WholeWindow(screen_);
      const int pushed = std::max(0, cursor_row - window_.bottom);
      background_ = AfterResize(background_, screen_.ScrollCount(), pushed, screen_.Width(),
                                screen_.Height());
      drawn_ =
          AfterResize(drawn_, screen_.ScrollCount(), pushed, screen_.Width(), screen_.Height());
      narrowest_ = std::min(narrowest_, screen_.Width());
    }
    return error;
  }

 private:
  std::error_code Watch(std::error_code error) {
    if (error) failed_ = true;
    return error;
  }
  void InIo(std::string_view call) const {
    if (depth_ != 1) fuzz::Fail(std::string(call) + " is called between BeginIo and EndIo");
  }
  void Inside(Coord cell, std::string_view what) const {
    fuzz::Require(cell.x >= window_.left && cell.x <= window_.right && cell.y >= window_.top &&
                      cell.y <= window_.bottom,
                  what);
  }

  MemoryScreen& screen_;
  Window window_;
  bool failed_ = false;
  int depth_ = 0;
  Snapshot background_;
  Snapshot drawn_;  // '#' where the device drew, moved along with the screen's rows
  int narrowest_ = 0;
  bool erased_from_the_top_ = false;
};

class Harness {
 public:
  // The memory screen keeps its rows' columns on a resize, or re-wraps them as tmux does, and
  // says which: where the cursor alone would leave the kind of terminal open, the device takes
  // its word.
  Harness(int width, int height, bool rewrap)
      : memory_(width, height, 0x07), watched_(memory_), device_(watched_), rewrap_(rewrap) {
    memory_.Rewrap(rewrap);
    memory_.ReportRewrapping(rewrap);
  }

  MemoryScreen& Memory() { return memory_; }

  // The window changes size between calls; the device hears of it when it next reads keys.
  void Resize(int width, int height) {
    memory_.Resize(width, height);
    watched_.Resized();
    memory_.QueueKey({KeyCode::Resize, {}});
  }

  bool Bind() {
    watched_.StartCall();
    return Checked(device_.Bind());
  }

  void Write(std::string_view text) {
    const Snapshot before = Take(memory_);
    watched_.StartCall();
    if (!Checked(device_.Write(text))) return;
    if (text.find_first_of("\r\n") != std::string_view::npos) return;
    // Whatever scrolled or wrapped, the text ends in the cells just before the cursor, and
    // nothing else changed but for the scrolling.
    const int cursor = Index(memory_.Cursor());
    const auto shown = std::min(text.size(), static_cast<std::size_t>(cursor));
    const int start = cursor - static_cast<int>(shown);
    fuzz::Require(Cells(start, cursor) == text.substr(text.size() - shown),
                  "written text stands just before the cursor");
    CheckOthers(before, start, cursor, false);
  }

  void WriteLineEnd() {
    watched_.StartCall();
    if (!Checked(device_.WriteLineEnd())) return;
    fuzz::Require(memory_.Cursor().x == 0, "a line end leaves the cursor in the first column");
  }

  // Reads a line from keys queued by the caller. `traceable`: the keys hold no redraw and no
  // resize right after a move of the cursor by others, so the line stays where it started, and
  // they end with Enter or Ctrl-D.
  void ReadLine(bool traceable) {
    int start_column = memory_.Cursor().x;
    // A cursor in the last column may stand past a character just drawn there: the line starts
    // on the next row.
    if (wrap_reported_ && start_column == memory_.Width() - 1 && memory_.Width() > 1) {
      start_column = 0;
    }
    const bool queue_was_clean = queue_clean_;
    const int start_width = memory_.Width();
    // On a re-wrapping screen, the text before the line, when nothing follows the cursor.
    const bool pending = wrap_reported_ && memory_.Cursor().x == memory_.Width() - 1;
    const std::string before = memory_.TextBeforeCursor(pending);
    // The device takes the row a line starts on for the start of a paragraph, as it is after a
    // line end.
    std::string before_end = before;
    before_end.erase(before_end.find_last_not_of(" \n") + 1);
    const bool clear_after = memory_.Text() == before_end && memory_.CursorRowStartsAParagraph() &&
                             memory_.Cursor().x == 0;
    std::string line;
    watched_.StartCall();
    const bool ok = Checked(device_.ReadLine(line));
    // A failed read leaves its later keys queued for the next one, and a read that took keys
    // left over leaves some of its own.
    queue_clean_ = ok && memory_.Queued() == 0;
    fuzz::Require(line.size() <= console::kMaxLineLength, "a line holds at most its limit");
    const int width = memory_.Width();
    if (!ok || !traceable || !queue_was_clean) return;
    if (rewrap_) {
      // Not yet held to it: windows one column wide at any time of the read.
      if (clear_after && start_width > 1 && watched_.Narrowest() > 1) CheckRewrapped(before, line);
      return;
    }
    if (memory_.Height() < 2) return;
    // A window narrower than the line's start column holds it from its last column on.
    start_column = std::min(start_column, watched_.Narrowest() - 1);
    // Ended, the line's last row is just above the cursor, and its end where its start column
    // and its length put it.
    const Coord cursor = memory_.Cursor();
    fuzz::Require(cursor.x == 0, "an ended line leaves the cursor in the first column");
    const int end = (cursor.y - 1) * width +
                    static_cast<int>((static_cast<std::size_t>(start_column) + line.size()) %
                                     static_cast<std::size_t>(width));
    // A line that filled the window loses its first row to the scroll of its line end.
    const auto shown = std::min(line.size(), static_cast<std::size_t>(end));
    const int start = end - static_cast<int>(shown);
    fuzz::Require(Cells(start, end) == line.substr(line.size() - shown),
                  "the line read is the line shown");
    // Past its end, what it showed while longer is blanked; after a resize, what it showed in
    // the old window is gone too, and the cells around it are as the resize left them.
    CheckOthers(watched_.Background(), start, end, true);
  }

  void ReportPendingWrap(bool on) {
    wrap_reported_ = on;
    memory_.ReportPendingWrap(on);
  }

 private:
  // However the rows were re-wrapped meanwhile, the text before the line is still there, and
  // the line follows it once, on the row it started on or the next, with nothing after it. Only
  // a line drawn whole again from the top row (the cursor taken to its part above the top, or a
  // line of kept rows pushed there) may leave a copy of its start above the window.
  void CheckRewrapped(std::string before, std::string line) const {
    const std::string text = WithoutEmptyParagraphs(memory_.Text());
    // Blanks before the cursor are no text, but the line starts after them.
    const std::size_t blanks = before.size() - (before.find_last_not_of(' ') + 1);
    before.resize(before.size() - blanks);
    before = WithoutEmptyParagraphs(before);
    if (before.ends_with('\n')) before.pop_back();
    fuzz::Require(text.starts_with(before), "the text before the line is never touched");
    line.erase(line.find_last_not_of(' ') + 1);
    std::string rest = text.substr(before.size());
    if (rest.starts_with('\n')) rest.erase(0, 1);
    rest.erase(0, std::min(blanks, rest.find_first_not_of(' ')));
    fuzz::Require(rest.ends_with(line), "the line read is the text shown after it");
    fuzz::Require(rest.size() == line.size() || watched_.ErasedFromTheTop(),
                  "the line is shown once");
  }

  bool Checked(std::error_code error) {
    fuzz::Require(watched_.Depth() == 0 && memory_.IoDepth() == 0,
                  "every call ends with the screen's I/O ended");
    fuzz::Require(static_cast<bool>(error) == watched_.Failed(),
                  "a call fails exactly when a screen call failed");
    return !error;
  }

  // Every cell outside [from, to) shows what it showed before, moved up by the rows scrolled
  // since, or a blank where a scroll brought a new row in. When `blank_after`, a blank is taken
  // too past `to`, and wherever the device drew during the call: what the line showed before an
  // edit or a resize is blanked.
  void CheckOthers(const Snapshot& before, int from, int to, bool blank_after) const {
    const int width = memory_.Width();
    const int height = memory_.Height();
    const int scrolled = memory_.ScrollCount() - before.scrolls;
    for (int y = 0; y < height; ++y) {
      const std::string row = memory_.Row(y);
      const int old_y = y + scrolled;
      for (int x = 0; x < width; ++x) {
        const int index = y * width + x;
        if (index >= from && index < to) continue;
        const char now = row[static_cast<std::size_t>(x)];
        const char old =
            old_y < height
                ? before.rows[static_cast<std::size_t>(old_y)][static_cast<std::size_t>(x)]
                : ' ';
        const bool blanked = blank_after && now == ' ' && (index >= to || watched_.Drawn(x, y));
        fuzz::Require(now == old || blanked,
                      index < from ? "cells before the text are left alone"
                                   : "cells after the text are left alone or blanked");
      }
    }
  }

  int Index(Coord cell) const { return cell.y * memory_.Width() + cell.x; }

  // The glyphs of the cells from index `from` to before `to`, in reading order.
  std::string Cells(int from, int to) const {
    const int width = memory_.Width();
    std::string text;
    std::string row;
    for (int i = from; i < to; ++i) {
      if (i == from || i % width == 0) row = memory_.Row(i / width);
      text += row[static_cast<std::size_t>(i % width)];
    }
    return text;
  }

  MemoryScreen memory_;
  WatchedScreen watched_;
  Device device_;
  bool rewrap_;
  bool queue_clean_ = true;
  bool wrap_reported_ = false;
};

// Queues the keys of one line read; says whether the read is traceable (see ReadLine).
bool QueueKeys(fuzz::Input& input, MemoryScreen& screen) {
  bool redrawn = false;
  bool moved = false;  // by others, since the last key
  const int count = input.Byte();
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = input.Byte();
    if (byte >= 0x20 && byte < 0x7F) {
      screen.QueueKey({KeyCode::Char, Glyph(static_cast<char>(byte))});
      moved = false;
      continue;
    }
    constexpr KeyCode kKeys[] = {
        KeyCode::Enter, KeyCode::Backspace, KeyCode::Delete, KeyCode::Escape,     KeyCode::Left,
        KeyCode::Right, KeyCode::Home,      KeyCode::End,    KeyCode::EndOfInput, KeyCode::Redraw};
    const unsigned choice = byte % 16u;
    if (choice < std::size(kKeys)) {
      const KeyCode code = kKeys[choice];
      screen.QueueKey({code, {}});
      // A redraw with the cursor where the line left it draws the line in place.
      redrawn = redrawn || (code == KeyCode::Redraw && moved);
      moved = false;
      if (code == KeyCode::Enter || code == KeyCode::EndOfInput) return !redrawn;
    } else if (choice == 10) {
      // The window takes a new size (maybe its old one) while the line is read. The device
      // follows the cursor with the line, so one that others moved just before misleads it.
      const int width = input.Range(1, kMaxWidth);
      screen.QueueResize(width, input.Range(1, kMaxHeight));
      redrawn = redrawn || moved;
    } else if (choice == 11) {
      // Somebody else moves the cursor; the device sees it only on a redraw or a resize. The
      // cell is taken in the window as it is by then.
      screen.QueueCursorMove({input.Range(0, kMaxWidth - 1), input.Range(0, kMaxHeight - 1)});
      moved = true;
    } else if (choice < 14) {
      // A paste, long enough to reach the line's limits.
      const Glyph glyph(static_cast<char>('a' + choice));
      for (int n = input.Range(0, 5000); n > 0; --n) screen.QueueKey({KeyCode::Char, glyph});
      moved = false;
    } else {
      screen.QueueKey({KeyCode::Char, Glyph(static_cast<char>(byte | 0x80))});
      moved = false;
    }
  }
  return false;  // ends without Enter: the queue runs dry
}

void Run(fuzz::Input& input) {
  const int width = input.Range(1, kMaxWidth);
  const int height = input.Range(1, kMaxHeight);
  const bool rewrap = (input.Byte() & 1) != 0;
  Harness harness(width, height, rewrap);
  MemoryScreen& screen = harness.Memory();
  screen.PlaceCursor({input.Range(0, width - 1), input.Range(0, height - 1)});
  if (!harness.Bind()) return;
  while (!input.Empty()) {
    switch (input.Byte() % 10) {
      case 0:
      case 1:
        harness.Write(input.Bytes(input.Byte() % 81u));
        break;
      case 2:
        harness.WriteLineEnd();
        break;
      case 3:
      case 4:
      case 5:
        harness.ReadLine(QueueKeys(input, screen));
        break;
      case 6: {
        const auto operation = static_cast<MemoryScreen::Operation>(input.Byte() % 8);
        screen.FailOn(operation, std::errc::io_error, input.Range(1, 16));
        break;
      }
      case 7:
        screen.PlaceCursor(
            {input.Range(0, screen.Width() - 1), input.Range(0, screen.Height() - 1)});
        break;
      case 8:
        harness.ReportPendingWrap((input.Byte() & 1) != 0);
        break;
      default: {
        const int new_width = input.Range(1, kMaxWidth);
        harness.Resize(new_width, input.Range(1, kMaxHeight));
        break;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Run(input);
  return 0;
}
