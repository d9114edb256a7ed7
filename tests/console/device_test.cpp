// SPDX-License-Identifier: MIT
#include <string>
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

// --- Wide characters -------------------------------------------------------------------------

Key Wide(std::string_view bytes) { return {KeyCode::Char, Glyph::FromBytes(bytes, 2)}; }
const std::string kKan = "\xe6\xbc\xa2";  // 漢
const std::string kJi = "\xe5\xad\x97";   // 字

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
