// SPDX-License-Identifier: MIT
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "console/device.h"
#include "support/case_name.h"
#include "support/memory_screen.h"

namespace {

using console::Coord;
using console::Device;
using console::Glyph;
using console::Key;
using console::KeyCode;
using console::MemoryScreen;

constexpr console::Attribute kAttribute = 0x1E;

Key K(KeyCode code) { return {code, {}}; }

using support::CaseName;

// A small screen so that wrapping and scrolling show in a few characters.
class DeviceTest : public ::testing::Test {
 protected:
  DeviceTest() : screen(8, 3, kAttribute), device(screen) {}

  void Bind(Coord cursor = {0, 0}) {
    screen.PlaceCursor(cursor);
    ASSERT_FALSE(device.Bind());
  }
  std::string ReadLine() {
    std::string line;
    EXPECT_FALSE(device.ReadLine(line));
    EXPECT_EQ(screen.IoDepth(), 0);
    return line;
  }

  MemoryScreen screen;
  Device device;
};

TEST_F(DeviceTest, WritesAtTheCursorInTheBoundAttribute) {
  Bind({2, 1});
  ASSERT_FALSE(device.Write("ab"));
  EXPECT_EQ(screen.Row(1), "  ab    ");
  EXPECT_EQ(screen.AttributeAt({2, 1}), kAttribute);
  EXPECT_EQ(screen.Cursor(), (Coord{4, 1}));
  EXPECT_EQ(screen.IoDepth(), 0);
}

TEST_F(DeviceTest, RereadsTheCursorBeforeEachWrite) {
  Bind();
  ASSERT_FALSE(device.Write("ab"));
  screen.PlaceCursor({5, 2});  // somebody else moved it
  ASSERT_FALSE(device.Write("c"));
  EXPECT_EQ(screen.Row(2), "     c  ");
  EXPECT_EQ(screen.Cursor(), (Coord{6, 2}));
}

TEST_F(DeviceTest, WriteAfterAResizeNotYetHeardOfWrapsInTheNewWindow) {
  Bind({2, 1});
  screen.Resize(4, 3);  // the news of it comes only with the next keys
  ASSERT_FALSE(device.Write("abcde"));
  EXPECT_EQ(screen.Row(1), "  ab");
  EXPECT_EQ(screen.Row(2), "cde ");
  EXPECT_EQ(screen.Cursor(), (Coord{3, 2}));
}

TEST_F(DeviceTest, WrapsPastTheRightEdgeAndScrollsBelowTheBottom) {
  Bind({6, 2});
  ASSERT_FALSE(device.Write("xyz"));
  // "xy" fill the bottom line; moving past its edge scrolls, and "z" starts the new line.
  EXPECT_EQ(screen.Row(1), "      xy");
  EXPECT_EQ(screen.Row(2), "z       ");
  EXPECT_EQ(screen.AttributeAt({5, 2}), kAttribute);  // the freed line takes the bound attribute
  EXPECT_EQ(screen.ScrollCount(), 1);
  EXPECT_EQ(screen.Cursor(), (Coord{1, 2}));
}

TEST_F(DeviceTest, LineEndIsCarriageReturnThenLineFeed) {
  Bind({3, 0});
  ASSERT_FALSE(device.Write(" 2.0"));
  ASSERT_FALSE(device.WriteLineEnd());
  EXPECT_EQ(screen.Cursor(), (Coord{0, 1}));
  EXPECT_EQ(screen.Row(0), "    2.0 ");
  ASSERT_FALSE(device.Write("ab\n\n"));  // a line feed alone keeps the column; the last one scrolls
  EXPECT_EQ(screen.Cursor(), (Coord{2, 2}));
  EXPECT_EQ(screen.ScrollCount(), 1);
  EXPECT_EQ(screen.Row(0), "ab      ");
}

struct EditCase {
  const char* name;
  std::vector<Key> keys;
  std::string line;  // handed back
  std::string row;   // what the input row shows afterwards
};

std::vector<Key> Typed(std::string_view text, std::vector<Key> then = {}) {
  std::vector<Key> keys;
  for (const char c : text) keys.push_back({KeyCode::Char, Glyph(c)});
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

class Editing : public ::testing::TestWithParam<EditCase> {};

TEST_P(Editing, EditsTheLineOnScreenAndInMemory) {
  const EditCase& c = GetParam();
  MemoryScreen screen(20, 4, kAttribute);
  Device device(screen);
  screen.PlaceCursor({2, 1});
  ASSERT_FALSE(device.Bind());
  for (const Key& key : c.keys) screen.QueueKey(key);
  screen.QueueKey(K(KeyCode::Enter));
  std::string line;
  ASSERT_FALSE(device.ReadLine(line));
  EXPECT_EQ(line, c.line);
  EXPECT_EQ(screen.Row(1), "  " + c.row + std::string(18 - c.row.size(), ' '));
  EXPECT_EQ(screen.Cursor(), (Coord{0, 2})) << "Enter echoes a line end";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Editing,
    ::testing::Values(EditCase{"Plain", Typed("abc"), "abc", "abc"},
                      EditCase{"EnterAlone", {}, "", ""},
                      EditCase{"BackspaceAtTheEnd", Typed("abc", {K(KeyCode::Backspace)}), "ab",
                               "ab"},
                      EditCase{"BackspaceOnEmptyLine", {K(KeyCode::Backspace)}, "", ""},
                      EditCase{"InsertAfterLeft", Typed("ac", {K(KeyCode::Left)}), "ac", "ac"},
                      EditCase{"LeftThenInsert",
                               [] {
                                 auto k = Typed("ac", {K(KeyCode::Left)});
                                 k.push_back({KeyCode::Char, Glyph('b')});
                                 return k;
                               }(),
                               "abc", "abc"},
                      EditCase{"LeftToTheStart",
                               [] {
                                 auto k = Typed("a", {K(KeyCode::Left)});
                                 k.push_back({KeyCode::Char, Glyph('b')});
                                 return k;
                               }(),
                               "ba", "ba"},
                      EditCase{"BackspaceMidLine",
                               Typed("abc", {K(KeyCode::Left), K(KeyCode::Backspace)}), "ac", "ac"},
                      EditCase{"DeleteUnderCursor",
                               Typed("abc", {K(KeyCode::Home), K(KeyCode::Delete)}), "bc", "bc"},
                      EditCase{"DeleteAtTheEnd", Typed("abc", {K(KeyCode::Delete)}), "abc", "abc"},
                      EditCase{"HomeEndAndLimits",
                               [] {
                                 auto k = Typed("bc", {K(KeyCode::Home), K(KeyCode::Left)});
                                 k.push_back({KeyCode::Char, Glyph('a')});
                                 k.push_back(K(KeyCode::End));
                                 k.push_back(K(KeyCode::Right));
                                 k.push_back({KeyCode::Char, Glyph('d')});
                                 return k;
                               }(),
                               "abcd", "abcd"},
                      EditCase{"EscapeClears", Typed("abc", {K(KeyCode::Escape)}), "", ""},
                      EditCase{"EscapeThenMore",
                               [] {
                                 auto k = Typed("abc", {K(KeyCode::Escape)});
                                 k.push_back({KeyCode::Char, Glyph('z')});
                                 return k;
                               }(),
                               "z", "z"},
                      EditCase{"Utf8GlyphIsOneCharacter",
                               {{KeyCode::Char, Glyph::FromBytes("\xc3\xa9")},
                                {KeyCode::Char, Glyph('x')},
                                K(KeyCode::Left),
                                K(KeyCode::Backspace)},
                               "x",
                               "x"}),
    CaseName<EditCase>);

TEST_F(DeviceTest, EnterMidLineEchoesTheLineEndAfterTheWholeLine) {
  Bind({0, 0});
  screen.QueueText("abcdefghij");  // wraps onto the second row
  screen.QueueKey(K(KeyCode::Home));
  screen.QueueKey(K(KeyCode::Enter));
  EXPECT_EQ(ReadLine(), "abcdefghij");
  EXPECT_EQ(screen.Row(0), "abcdefgh");
  EXPECT_EQ(screen.Row(1), "ij      ");
  EXPECT_EQ(screen.Cursor(), (Coord{0, 2}));
}

TEST_F(DeviceTest, CursorFollowsTheEditPositionAcrossTheWrap) {
  Bind({6, 0});
  screen.QueueText("abc");  // "ab" on row 0, "c" on row 1
  screen.QueueKey(K(KeyCode::Left));
  screen.QueueKey(K(KeyCode::Left));
  screen.QueueKey(K(KeyCode::Closed));
  ReadLine();
  EXPECT_EQ(screen.Cursor(), (Coord{7, 0}));
}

TEST_F(DeviceTest, LineGrowingPastTheBottomScrollsTheWindowAndKeepsItsStart) {
  Bind({4, 2});
  screen.QueueText("abcdefg");  // four on the bottom row, then a scroll
  screen.QueueKey(K(KeyCode::Home));
  screen.QueueKey({KeyCode::Char, Glyph('>')});
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), ">abcdefg");
  EXPECT_EQ(screen.ScrollCount(), 1);
  EXPECT_EQ(screen.Row(1), "    >abc");
  EXPECT_EQ(screen.Row(2), "defg    ");
  EXPECT_EQ(screen.Cursor(), (Coord{5, 1}));
}

TEST_F(DeviceTest, LineIsBoundedByWhatFitsInTheWindow) {
  Bind({3, 0});
  // 8 x 3 cells from column 3 leave room for 20 characters and the cursor after them.
  screen.QueueText(std::string(100, 'x'));
  screen.QueueKey(K(KeyCode::Enter));
  EXPECT_EQ(ReadLine(), std::string(20, 'x'));
  EXPECT_EQ(screen.Row(0), "xxxxxxxx");  // the start scrolled to the top row, not beyond
}

TEST(DeviceLimit, LongestLineOnALargeWindowIsTheFixedBound) {
  MemoryScreen screen(200, 100, kAttribute);
  Device device(screen);
  ASSERT_FALSE(device.Bind());
  screen.QueueText(std::string(console::kMaxLineLength + 500, 'y'));
  screen.QueueKey(K(KeyCode::Enter));
  std::string line;
  ASSERT_FALSE(device.ReadLine(line));
  EXPECT_EQ(line.size(), console::kMaxLineLength);
}

TEST_F(DeviceTest, ClosedInputEndsTheWaitWithoutALineEnd) {
  Bind({1, 1});
  screen.QueueText("ab");
  EXPECT_EQ(ReadLine(), "ab");  // the queue runs dry: Closed
  EXPECT_EQ(screen.Cursor(), (Coord{3, 1}));
}

TEST_F(DeviceTest, EndOfInputKeyEndsTheLineLikeEnter) {
  Bind({1, 1});
  screen.QueueText("ab");
  screen.QueueKey(K(KeyCode::EndOfInput));
  EXPECT_EQ(ReadLine(), "ab");
  EXPECT_EQ(screen.Cursor(), (Coord{0, 2}));
}

TEST_F(DeviceTest, RedrawPutsTheLineWhereTheCursorNowIs) {
  Bind({0, 0});
  screen.QueueText("abc");
  screen.QueueKey(K(KeyCode::Left));
  screen.QueueCursorMove({2, 2});  // the shell had the screen while the program was stopped
  screen.QueueKey(K(KeyCode::Redraw));
  screen.QueueKey({KeyCode::Char, Glyph('X')});
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "abXc");
  EXPECT_EQ(screen.Row(2), "  abXc  ");
  EXPECT_EQ(screen.Cursor(), (Coord{5, 2}));
}

// Told to go on without a stop (a SIGCONT sent twice), or back from one that nothing was
// written in: the cursor is where the line left it, and the line is drawn where it is.
TEST_F(DeviceTest, RedrawWithTheCursorWhereTheLineLeftItDrawsInPlace) {
  Bind({2, 0});
  screen.QueueText("abcdefg");  // wraps: "abcdef" on row 0, "g" on row 1
  screen.QueueKey(K(KeyCode::Left));
  screen.QueueKey(K(KeyCode::Redraw));
  screen.QueueKey(K(KeyCode::Redraw));
  screen.QueueKey({KeyCode::Char, Glyph('X')});
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "abcdefXg");
  EXPECT_EQ(screen.Row(0), "  abcdef");
  EXPECT_EQ(screen.Row(1), "Xg      ");
  EXPECT_EQ(screen.Row(2), "        ");
  EXPECT_EQ(screen.Cursor(), (Coord{1, 1}));
}

Key Wide(std::string_view bytes) { return {KeyCode::Char, Glyph::FromBytes(bytes, 2)}; }
const std::string kKan = "\xe6\xbc\xa2";  // 漢
const std::string kJi = "\xe5\xad\x97";   // 字

// --- The window resized while the line is read, on terminals of both kinds -------------------

struct ResizeCase {
  const char* name;
  int width;  // of the window the line is typed in, 10 rows high
  std::vector<Key> typed;
  int lefts;                               // moves left after typing, before the first resize
  std::vector<std::pair<int, int>> sizes;  // width, height
  bool told = true;                        // a screen that re-wraps says so
  // Home after the last resize. Where the line's start is above the top, the line is drawn whole
  // from the top row then, and the rows above keep what they held: only the window is checked.
  bool home_after = false;
};

struct ResizeRun {
  ResizeCase c;
  bool rewraps;
  friend void PrintTo(const ResizeRun& run, std::ostream* out) {
    *out << run.c.name << (run.rewraps ? " re-wrapping" : " keeping columns");
  }
};

class Resizes : public ::testing::TestWithParam<ResizeRun> {};

std::string Padded(std::string text, int width) {
  text.resize(static_cast<std::size_t>(width), ' ');
  return text;
}

// The rows of a line laid out from the first column at `width`, as MemoryScreen::Row shows
// them, and the cell after the glyph `mark`, counted along them.
std::vector<std::string> LaidOut(const std::vector<Glyph>& line, int width, std::size_t mark,
                                 int& after_mark) {
  std::vector<std::string> rows{""};
  int cell = 0;
  const auto pad = [&] {
    if (cell % width == 0) return;
    rows.back().append(static_cast<std::size_t>(width - cell % width), ' ');
    cell += width - cell % width;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (cell % width + line[i].Width() > width) pad();
    if (cell > 0 && cell % width == 0) rows.emplace_back();
    rows.back().append(line[i].View());
    cell += line[i].Width();
    if (i == mark) after_mark = cell;
  }
  pad();
  return rows;
}

// The area line written before stays as the terminal keeps it (cut at the narrowest width, where
// the terminal cuts rows), once, and never under the line; the line follows it once, laid out at
// the window's width, with nothing after it, and the cursor goes on where it was.
TEST_P(Resizes, LeaveTheLineOnceAfterTheAreaAndEditingGoesOn) {
  const ResizeCase& c = GetParam().c;
  const bool rewraps = GetParam().rewraps;
  MemoryScreen screen(c.width, 10, kAttribute);
  screen.Rewrap(rewraps);
  if (rewraps && c.told) screen.ReportRewrapping(true);
  Device device(screen);
  screen.PlaceCursor({0, 2});
  ASSERT_FALSE(device.Bind());
  const std::string area = " 2.000000000E+02";
  ASSERT_FALSE(device.Write(area));
  ASSERT_FALSE(device.WriteLineEnd());
  std::vector<Glyph> glyphs;
  for (const Key& key : c.typed) {
    screen.QueueKey(key);
    glyphs.push_back(key.glyph);
  }
  for (int i = 0; i < c.lefts; ++i) screen.QueueKey(K(KeyCode::Left));
  int narrowest = c.width;
  for (const auto& [width, height] : c.sizes) {
    screen.QueueResize(width, height);
    narrowest = std::min(narrowest, width);
  }
  if (c.home_after) screen.QueueKey(K(KeyCode::Home));
  screen.QueueKey({KeyCode::Char, Glyph('!')});
  screen.QueueKey(K(KeyCode::Closed));
  const std::size_t mark = c.home_after ? 0 : glyphs.size() - static_cast<std::size_t>(c.lefts);
  glyphs.insert(glyphs.begin() + static_cast<std::ptrdiff_t>(mark), Glyph('!'));
  std::string expected;
  for (const Glyph& glyph : glyphs) expected.append(glyph.View());
  std::string line;
  ASSERT_FALSE(device.ReadLine(line));
  EXPECT_EQ(line, expected);

  const int width = screen.Width();
  const std::vector<std::string> rows = screen.AllRows();
  std::string shown;
  for (const std::string& row : rows) shown += "|" + row + "|\n";
  const std::string area_row =
      Padded(rewraps ? area : area.substr(0, static_cast<std::size_t>(narrowest)), width);
  const auto at = std::find(rows.begin(), rows.end(), area_row);
  ASSERT_NE(at, rows.end()) << "the area line is gone:\n" << shown;
  EXPECT_EQ(std::count(rows.begin(), rows.end(), area_row), 1) << shown;
  int after = 0;
  const std::vector<std::string> line_rows = LaidOut(glyphs, width, mark, after);
  const std::size_t top = rows.size() - static_cast<std::size_t>(screen.Height());
  auto next = static_cast<std::size_t>(at - rows.begin()) + 1;
  if (c.home_after) next = std::max(next, top);
  const std::size_t line_start = next;
  for (const std::string& expected_row : line_rows) {
    ASSERT_LT(next, rows.size()) << shown;
    EXPECT_EQ(rows[next++], expected_row) << shown;
  }
  for (; next < rows.size(); ++next) EXPECT_EQ(rows[next], Padded("", width)) << shown;

  const int line_row = static_cast<int>(line_start) - static_cast<int>(top);
  EXPECT_EQ(screen.Cursor(), (Coord{after % width, line_row + after / width})) << shown;
}

std::vector<Key> Text(std::string_view text) { return Typed(text); }

const std::string kLetters = "abcdefghijklmnopqrstuvwxyz";
const std::string kFifty = kLetters + kLetters.substr(0, 24);

std::vector<ResizeRun> BothKinds(const std::vector<ResizeCase>& cases) {
  std::vector<ResizeRun> runs;
  for (const ResizeCase& c : cases) {
    runs.push_back({c, true});
    runs.push_back({c, false});
  }
  return runs;
}

INSTANTIATE_TEST_SUITE_P(
    Window, Resizes,
    ::testing::ValuesIn(BothKinds({
        // The line of one row is split by a terminal that re-wraps, and cut by one that does not.
        {"Narrowed", 80, Text(kLetters), 0, {{20, 10}}},
        {"NarrowedAndWidenedAgain", 80, Text(kLetters.substr(0, 17)), 0,
         {{40, 10}, {16, 10}, {80, 10}}},
        {"WidenedOverItsRows", 20, Text(kLetters + "0123456789ABCDEFGHI"), 0, {{30, 10}}},
        {"LowerAndNarrower", 30, Text(kLetters), 0, {{20, 4}}},
        {"WithTheCursorInsideTheLine", 40, Text(kFifty), 5, {{25, 10}}},
        // The cursor's column alone cannot tell the kinds apart here: the screen's word, or
        // what the first resize showed, does.
        {"AmbiguousToldByTheScreen", 40, Text(kFifty.substr(0, 46)), 0, {{20, 10}}},
        {"AmbiguousAfterOneThatShowedIt", 80, Text(kFifty.substr(0, 46)), 0, {{40, 10}, {20, 10}},
         false},
        // Typed on past a row's end: the terminal's auto-wrap joined the rows, though the cursor
        // was moved to the start of the second; without that the kinds would look alike.
        {"TypedPastARowsEnd", 20, Text(kLetters.substr(0, 25)), 0, {{16, 10}}, false},
        // Narrowed until the line's first row goes above the top (a re-wrapping terminal keeps
        // as many rows below the cursor): the line goes on from there, and comes back whole.
        {"StartPushedAboveTheTop", 80, Text(kLetters + kLetters + kLetters.substr(0, 18)), 0,
         {{16, 10}}},
        {"StartPushedAboveTheTopAndBack", 80, Text(kLetters + kLetters + kLetters.substr(0, 18)),
         0, {{16, 10}, {80, 10}}},
        {"StartPushedAboveTheTopThenHome", 80, Text(kLetters + kLetters + kLetters.substr(0, 18)),
         0, {{16, 10}}, true, true},
        // Past the last column: the line's end fills its row at the new width.
        {"EndInTheLastColumn", 40, Text(kFifty), 0, {{25, 10}}},
        // A wide character that ends a row is followed by a cursor movement: that row is a hard
        // line of its own.
        {"WideCharacterEndingARow",
         20,
         [] {
           std::vector<Key> keys = Text(kLetters.substr(0, 18));
           keys.push_back(Wide(kKan));
           for (const Key& key : Text("abcde")) keys.push_back(key);
           return keys;
         }(),
         0,
         {{16, 10}}},
    })),
    [](const ::testing::TestParamInfo<ResizeRun>& run) {
      return std::string(run.param.c.name) + (run.param.rewraps ? "Rewrapping" : "KeepingColumns");
    });

// --- Wide characters -------------------------------------------------------------------------

TEST_F(DeviceTest, WideCharacterThatDoesNotFitInTheLastColumnStartsTheNextRow) {
  Bind({5, 0});
  screen.QueueText("ab");
  screen.QueueKey(Wide(kKan));
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "ab" + kKan);
  EXPECT_EQ(screen.Row(0), "     ab ");
  EXPECT_EQ(screen.Row(1), kKan + "      ");
  EXPECT_EQ(screen.Cursor(), (Coord{2, 1}));
}

TEST_F(DeviceTest, EditsMoveOverWideCharactersWholeAndTheTailFollowsTheRowEnds) {
  Bind({2, 0});
  screen.QueueText("ab");
  screen.QueueKey(Wide(kKan));  // columns 4 and 5
  screen.QueueKey(Wide(kJi));   // columns 6 and 7
  screen.QueueKey(K(KeyCode::Home));
  screen.QueueKey({KeyCode::Char, Glyph('>')});  // pushes 字 to the next row
  screen.QueueKey(K(KeyCode::End));
  screen.QueueKey(K(KeyCode::Left));
  EXPECT_EQ(screen.Row(0), "        ");
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), ">ab" + kKan + kJi);
  EXPECT_EQ(screen.Row(0), "  >ab" + kKan + " ");
  EXPECT_EQ(screen.Row(1), kJi + "      ");
  EXPECT_EQ(screen.Cursor(), (Coord{0, 1})) << "Left stands on the whole of 字";

  screen.PlaceCursor({2, 0});
  screen.QueueText("ab");
  screen.QueueKey(Wide(kKan));
  screen.QueueKey({KeyCode::Char, Glyph('c')});
  screen.QueueKey(Wide(kJi));  // does not fit in column 7
  screen.QueueKey(K(KeyCode::Home));
  screen.QueueKey(K(KeyCode::Right));
  screen.QueueKey(K(KeyCode::Right));
  screen.QueueKey(K(KeyCode::Delete));  // 漢 goes: 字 comes back to the first row
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "abc" + kJi);
  EXPECT_EQ(screen.Row(0), "  abc" + kJi + " ");
  EXPECT_EQ(screen.Row(1), "        ") << "the row the tail left is blanked";
  EXPECT_EQ(screen.Cursor(), (Coord{4, 0}));
}

TEST_F(DeviceTest, LineOfWideCharactersIsBoundedByTheCellsItTakes) {
  Bind({3, 0});
  // From column 3 of 8 x 3: two on the first row (column 7 left blank), four on the second,
  // three on the last, and the cursor after them in column 6.
  for (int i = 0; i < 20; ++i) screen.QueueKey(Wide(kKan));
  screen.QueueKey(K(KeyCode::Closed));
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += kKan;
  EXPECT_EQ(ReadLine(), nine);
  EXPECT_EQ(screen.Row(2), kKan + kKan + kKan + "  ");
  EXPECT_EQ(screen.Cursor(), (Coord{6, 2}));
}

TEST_F(DeviceTest, FullLineStillTakesANarrowCharacterWhereAWideOneLeftACellBlank) {
  Bind({0, 0});
  // 漢 after seven would be split: it starts the second row, and 13 more fill the window up to
  // the cursor's last cell.
  screen.QueueText("abcdefg");
  screen.QueueKey(Wide(kKan));
  screen.QueueText("hijklmnopqrst");
  screen.QueueText("u");  // no room left
  screen.QueueKey(K(KeyCode::Home));
  screen.QueueText("Z");  // takes the first row's blank cell, pushes nothing further
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "Zabcdefg" + kKan + "hijklmnopqrst");
  EXPECT_EQ(screen.Row(0), "Zabcdefg");
  EXPECT_EQ(screen.Row(1), kKan + "hijklm");
  EXPECT_EQ(screen.Row(2), "nopqrst ");
}

TEST_F(DeviceTest, ResizeThatPushesTheLinesStartAboveTheTopLeavesNoneOfItsOldText) {
  Bind({5, 1});
  screen.QueueText("abcdefghijklmno");  // from column 5, scrolled up to start on the top row
  screen.QueueResize(8, 2);             // the top row goes: the window follows the cursor
  screen.QueueKey(K(KeyCode::Closed));
  EXPECT_EQ(ReadLine(), "abcdefghij");  // what fits from the start's column on
  EXPECT_EQ(screen.Row(0), "     abc");
  EXPECT_EQ(screen.Row(1), "defghij ");
}

// A terminal cannot tell a cursor on its last column from one past a character just drawn
// there: the line starts on the next row, and a resize before the first key must not bring it
// back over that character.
TEST_F(DeviceTest, ResizeBeforeTheFirstKeyKeepsTheLineOffACellThatMayHoldText) {
  screen.ReportPendingWrap(true);
  Bind();
  ASSERT_FALSE(device.Write("abcdefg"));
  // Another program draws the row's last character, and its wrap is pending.
  ASSERT_FALSE(screen.BeginIo());
  ASSERT_FALSE(screen.PutGlyph({7, 0}, Glyph('h'), kAttribute));
  ASSERT_FALSE(screen.EndIo());
  screen.QueueResize(12, 3);  // keeping the rows' columns
  screen.QueueText("xy");
  screen.QueueKey(K(KeyCode::Enter));
  EXPECT_EQ(ReadLine(), "xy");
  EXPECT_EQ(screen.Row(0), "abcdefgh    ");
  EXPECT_EQ(screen.Row(1), "xy          ");
  EXPECT_EQ(screen.Cursor(), (Coord{0, 2}));
}

struct FailureCase {
  const char* name;
  MemoryScreen::Operation operation;
  bool during_read;  // else during a write
};

class DeviceFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DeviceFailure, IsReportedAndTheScreenIsReleased) {
  const FailureCase& c = GetParam();
  MemoryScreen screen(8, 3, kAttribute);
  Device device(screen);
  ASSERT_FALSE(device.Bind());
  screen.FailOn(c.operation, std::errc::io_error);
  screen.QueueText("abcdefghijklmnopq");
  screen.QueueKey(K(KeyCode::Enter));
  std::error_code error;
  if (c.during_read) {
    std::string line;
    error = device.ReadLine(line);
  } else {
    error = device.Write("abcdefghijklmnopqrstuvwxyz");  // enough to scroll
  }
  EXPECT_EQ(error, std::make_error_code(std::errc::io_error));
  EXPECT_EQ(screen.IoDepth(), 0);
}

using Op = MemoryScreen::Operation;
INSTANTIATE_TEST_SUITE_P(Operations, DeviceFailure,
                         ::testing::Values(FailureCase{"WriteBegin", Op::BeginIo, false},
                                           FailureCase{"WriteEnd", Op::EndIo, false},
                                           FailureCase{"WriteInfo", Op::GetInfo, false},
                                           FailureCase{"WriteGlyph", Op::PutGlyph, false},
                                           FailureCase{"WriteCursor", Op::SetCursor, false},
                                           FailureCase{"WriteScroll", Op::ScrollUp, false},
                                           FailureCase{"ReadBegin", Op::BeginIo, true},
                                           FailureCase{"ReadInfo", Op::GetInfo, true},
                                           FailureCase{"ReadKey", Op::ReadKey, true},
                                           FailureCase{"ReadEcho", Op::PutGlyph, true},
                                           FailureCase{"ReadScroll", Op::ScrollUp, true},
                                           FailureCase{"ReadEnd", Op::EndIo, true}),
                         CaseName<FailureCase>);

TEST(DeviceBind, RejectsAnEmptyWindow) {
  MemoryScreen screen(0, 3, kAttribute);
  Device device(screen);
  EXPECT_EQ(device.Bind(), std::make_error_code(std::errc::invalid_argument));
}

}  // namespace
