// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>

#include "posix/character_set.h"
#include "posix/terminal_console.h"
#include "posix/tty.h"
#include "posix/vt_screen.h"
#include "support/case_name.h"
#include "support/fake_sys.h"

namespace {

using console::Coord;
using console::Glyph;
using console::Key;
using console::KeyCode;
using console::Operation;
using console::ScreenInfo;
using console::Window;
using console::posix::Tty;
using console::posix::VtScreen;
using console::testing::FakeSys;

// The screen as the program binds it, on the terminal under it.
struct Terminal {
  Terminal(FakeSys& sys, VtScreen::Options options) : tty(0, 1, sys, {}), screen(tty, options) {}
  Tty tty;
  VtScreen screen;
};

std::size_t Count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class TerminalTest : public ::testing::Test {
 protected:
  TerminalTest() { sys.answer_cursor = "\x1b[5;9R"; }
  VtScreen& Make(VtScreen::Options options = {}) {
    terminal.emplace(sys, options);
    return terminal->screen;
  }
  FakeSys sys;
  std::optional<Terminal> terminal;
};

TEST_F(TerminalTest, RawModeOnlyBetweenBeginAndEndAndTheOriginalComesBack) {
  const termios original = sys.modes;
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  EXPECT_EQ(sys.last_when, TCSANOW) << "keys typed before the switch must not be flushed";
  EXPECT_EQ(sys.modes.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(sys.modes.c_lflag & ISIG, 0u) << "Ctrl-C still interrupts";
  EXPECT_EQ(sys.modes.c_iflag & ICRNL, 0u);
  EXPECT_EQ(sys.modes.c_oflag, original.c_oflag);
  ASSERT_FALSE(t.EndIo());
  EXPECT_EQ(sys.modes.c_lflag, original.c_lflag);
  EXPECT_EQ(sys.modes.c_iflag, original.c_iflag);
}

// Input settings of the user's that would change or swallow the "\r" of Enter: off while the
// line is read, back afterwards.
TEST_F(TerminalTest, UsersCarriageReturnSettingsAreOffWhileRawAndComeBack) {
  for (const tcflag_t flag : {tcflag_t{ICRNL}, tcflag_t{INLCR}, tcflag_t{IGNCR}}) {
    SCOPED_TRACE(flag);
    sys.modes.c_iflag |= flag;
    VtScreen& t = Make();
    ASSERT_FALSE(t.BeginIo());
    EXPECT_EQ(sys.modes.c_iflag & flag, 0u);
    ASSERT_FALSE(t.EndIo());
    EXPECT_NE(sys.modes.c_iflag & flag, 0u);
  }
}

TEST_F(TerminalTest, FailedOrPartialModeChangeIsAnError) {
  sys.set_error = EIO;
  EXPECT_EQ(Make().BeginIo(), std::error_code(EIO, std::generic_category()));
  sys.set_error.reset();
  sys.ignore_lflag = true;
  EXPECT_EQ(Make().BeginIo(), std::make_error_code(std::errc::operation_not_supported));
}

TEST_F(TerminalTest, DestroyedInRawModeRestoresTheTerminal) {
  const termios original = sys.modes;
  ASSERT_FALSE(Make().BeginIo());
  terminal.reset();
  EXPECT_EQ(sys.modes.c_lflag, original.c_lflag);
}

TEST_F(TerminalTest, InfoComesFromTheWindowSizeAndTheCursorReport) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.window, (Window{0, 0, 79, 23}));
  EXPECT_EQ(info.cursor, (Coord{8, 4}));
}

struct SizeCase {
  const char* name;
  std::string cursor;  // the report of the cursor
  std::string corner;  // the report with the cursor sent to the corner; empty: none
  Window window;
  Coord cursor_cell;
};

class UnknownSize : public ::testing::TestWithParam<SizeCase> {};

// A terminal that reports no window size is measured; the measuring puts the cursor back, and
// the window never leaves out the cell the cursor was reported in.
TEST_P(UnknownSize, IsMeasuredAndHoldsTheCursor) {
  const SizeCase& c = GetParam();
  FakeSys sys;
  sys.window = {0, 0, 0, 0};
  sys.answer_cursor = c.cursor;
  sys.answer_corner = c.corner;
  Terminal terminal(sys, {});
  VtScreen& t = terminal.screen;
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.window, c.window);
  EXPECT_EQ(info.cursor, c.cursor_cell);
  const std::string back = "\x1b[" + std::to_string(c.cursor_cell.y + 1) + ";" +
                           std::to_string(c.cursor_cell.x + 1) + "H";
  EXPECT_TRUE(sys.output.ends_with(back)) << "the cursor is put back where it was";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, UnknownSize,
    ::testing::Values(
        SizeCase{"Measured", "\x1b[41;1R", "\x1b[50;100R", {0, 0, 99, 49}, {0, 40}},
        SizeCase{"NarrowerThanTheDefault", "\x1b[3;5R", "\x1b[6;20R", {0, 0, 19, 5}, {4, 2}},
        // No answer with the cursor in the corner: the default, grown to hold the
        // cursor's row rather than clamping it to a row of other output.
        SizeCase{"DefaultGrownToTheCursor", "\x1b[41;1R", "", {0, 0, 79, 40}, {0, 40}}),
    support::CaseName<SizeCase>);

// A read failing on what the terminal sent after its first answer stops the measurement before
// the cursor goes to the corner: sent there with no query, nothing would tell where it stopped.
// The window is then the default grown to the cursor, and the next key read reports the failure.
TEST(UnknownSizeReadFailure, LeavesTheWindowUnmeasured) {
  FakeSys sys;
  sys.window = {0, 0, 0, 0};
  sys.answer_cursor = "\x1b[41;1R";
  // One poll for what came before the query, one for each of the answer's seven bytes, one for
  // what came with it, and the next fails.
  sys.failing_poll = 10;
  Terminal terminal(sys, {});
  VtScreen& t = terminal.screen;
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.window, (Window{0, 0, 79, 40}));
  EXPECT_EQ(info.cursor, (Coord{0, 40}));
  for (std::size_t at = sys.output.find("\x1b[9999;9999H"); at != std::string::npos;
       at = sys.output.find("\x1b[9999;9999H", at + 1)) {
    EXPECT_EQ(sys.output.substr(at, 16), "\x1b[9999;9999H\x1b[6n")
        << "the corner is followed by the query";
  }
  Key key;
  const std::error_code error = t.ReadKey(key);
  EXPECT_EQ(error, std::error_code(EBADF, std::generic_category()));
  EXPECT_EQ(terminal.tty.FailedOperation(), Operation::Read);
}

TEST_F(TerminalTest, KeysTypedBeforeTheReportAreKeptInOrder) {
  // Typed before the query, one sequence split across it, and more after the answer.
  sys.input = {"ab", "\x1b["};
  sys.answer_cursor = "C\x1b[2;3Rc";
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{2, 1}));
  Key key;
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(t.ReadKey(key));
    seen += key.code == KeyCode::Char ? std::string(key.glyph.View()) : std::string("<right>");
  }
  EXPECT_EQ(seen, "ab<right>c");
}

TEST_F(TerminalTest, ReportQueuedBeforeTheQueryIsNoAnswerToIt) {
  // A late answer to an earlier query reaches the reader ahead of this one's, so of the reports
  // that come after a query the last one counts.
  sys.answer_cursor = "\x1b[2;2R\x1b[9;9R";
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{8, 8}));
  sys.answer_cursor = "\x1b[3;4R";
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{3, 2}));
  // A report that arrives between two queries, before the second is sent, answers neither.
  sys.input.push_back("\x1b[7;7R");
  sys.answer_cursor = "\x1b[5;6R";
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{5, 4})) << "the stale report must not answer the third query";
}

TEST_F(TerminalTest, UnansweredQueryTimesOutOnceAndIsNotAskedAgain) {
  sys.answer_cursor.reset();
  VtScreen::Options options;
  options.report_timeout = std::chrono::milliseconds(300);
  VtScreen& t = Make(options);
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{0, 23})) << "start of the bottom line";
  ASSERT_FALSE(t.PutGlyph({0, 23}, Glyph('x'), 0));
  ASSERT_FALSE(t.GetInfo(info));
  EXPECT_EQ(info.cursor, (Coord{1, 23})) << "then where this backend left it";
  EXPECT_EQ(Count(sys.output, "\x1b[6n"), 1u);
  ASSERT_FALSE(t.SetCursor({1, 23}));
  EXPECT_TRUE(sys.output.ends_with("\x1b[24;1Hx"))
      << "the guess is not where the real cursor is: move it there";
}

TEST_F(TerminalTest, DrawsWithCursorMovesOnlyWhereNeeded) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));  // the terminal's cursor is at (8, 4)
  sys.output.clear();
  ASSERT_FALSE(t.PutGlyph({8, 4}, Glyph('a'), 0));
  ASSERT_FALSE(t.PutGlyph({9, 4}, Glyph('b'), 0));
  ASSERT_FALSE(t.PutGlyph({79, 4}, Glyph('c'), 0));
  // The start of the next row by the terminal's own wrap, which a terminal that re-wraps its
  // rows on a resize knows for a continuation.
  ASSERT_FALSE(t.PutGlyph({0, 5}, Glyph::FromBytes("\xc3\xa9"), 0));
  ASSERT_FALSE(t.SetCursor({1, 5}));
  ASSERT_FALSE(t.PutGlyph({79, 5}, Glyph('d'), 0));
  ASSERT_FALSE(t.PutGlyph({1, 6}, Glyph('e'), 0));  // not where the wrap goes
  ASSERT_FALSE(t.PutGlyph({79, 6}, Glyph('f'), 0));
  ASSERT_FALSE(t.SetCursor({0, 7}));  // a cursor movement ends the wrap
  EXPECT_EQ(sys.output, "ab\x1b[5;80Hc\xc3\xa9\x1b[6;80Hd\x1b[7;2He\x1b[7;80Hf\x1b[8;1H");
}

struct WrapCase {
  const char* name;
  std::string report;  // of the cursor, on the 80x24 window
  bool pending;
  friend void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }
};

class PendingWrap : public ::testing::TestWithParam<WrapCase> {};

// xterm and libvterm report a pending wrap in the last column; tmux and GNU screen one past it.
TEST_P(PendingWrap, MayBeWhereverTheCursorIsReportedInOrPastTheLastColumn) {
  FakeSys sys;
  sys.answer_cursor = GetParam().report;
  Terminal terminal(sys, {});
  ASSERT_FALSE(terminal.screen.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(terminal.screen.GetInfo(info));
  EXPECT_EQ(info.wrap_may_be_pending, GetParam().pending);
  EXPECT_EQ(info.cursor.y, 4);
  EXPECT_LE(info.cursor.x, 79);
}

INSTANTIATE_TEST_SUITE_P(Reports, PendingWrap,
                         ::testing::Values(WrapCase{"BeforeTheLastColumn", "\x1b[5;79R", false},
                                           WrapCase{"InTheLastColumn", "\x1b[5;80R", true},
                                           WrapCase{"OnePastIt", "\x1b[5;81R", true}),
                         support::CaseName<WrapCase>);

// An erase of the whole screen from its top-left corner would put the old rows in tmux's history.
TEST_F(TerminalTest, EraseIsOneSequenceFromTheCellButNeverAClearedScreen) {
  VtScreen& t = Make();
  const console::Window window{0, 0, 79, 23};
  ASSERT_FALSE(t.EraseToEnd(window, {3, 2}, 0));
  ASSERT_FALSE(t.EraseToEnd(window, {0, 0}, 0));
  ASSERT_FALSE(t.SetCursor({0, 0}));
  EXPECT_EQ(sys.output, "\x1b[3;4H\x1b[J\x1b[1;1H\x1b[K\x1b[2;1H\x1b[J\x1b[1;1H");
}

TEST_F(TerminalTest, ControlBytesAreNeverSentRaw) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  for (const char byte : std::string("\x1b\x07\x7f\x9b\xff\r", 6))
    ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph(byte), 0));
  ASSERT_FALSE(t.SetCursor({0, 0}));
  EXPECT_EQ(sys.output, "\x1b[1;1H?\x1b[1;1H?\x1b[1;1H?\x1b[1;1H?\x1b[1;1H?\x1b[1;1H?\x1b[1;1H");
}

TEST_F(TerminalTest, ScrollIsAnIndexOnTheBottomLine) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.ScrollUp({0, 0, 79, 23}, 0));
  ASSERT_FALSE(t.SetCursor({0, 23}));
  EXPECT_EQ(sys.output,
            "\x1b[24;1H\x1b"
            "D");
}

// With a wrap pending on the bottom row, the next character at the start of the new bottom row
// makes the scroll by wrapping there; anything else gets the index.
TEST_F(TerminalTest, ScrollAfterTheBottomRightCornerIsLeftToTheWrap) {
  VtScreen& t = Make();
  const console::Window window{0, 0, 79, 23};
  ASSERT_FALSE(t.BeginIo());
  ScreenInfo info;
  ASSERT_FALSE(t.GetInfo(info));
  sys.output.clear();
  ASSERT_FALSE(t.PutGlyph({79, 23}, Glyph('a'), 0));
  ASSERT_FALSE(t.ScrollUp(window, 0));
  ASSERT_FALSE(t.PutGlyph({0, 23}, Glyph('b'), 0));
  ASSERT_FALSE(t.PutGlyph({79, 23}, Glyph('c'), 0));
  ASSERT_FALSE(t.ScrollUp(window, 0));
  ASSERT_FALSE(t.ScrollUp(window, 0));
  ASSERT_FALSE(t.SetCursor({5, 23}));
  EXPECT_EQ(sys.output,
            "\x1b[24;80Hab\x1b[24;80Hc\x1b[24;1H\x1b"
            "D\x1b"
            "D\x1b[24;6H");
}

TEST_F(TerminalTest, FailedWriteIsReported) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph('x'), 0));
  sys.write_error = ENOSPC;
  EXPECT_EQ(t.SetCursor({1, 0}), std::error_code(ENOSPC, std::generic_category()));
}

TEST_F(TerminalTest, InterruptedWriteIsMadeAgain) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph('x'), 0));
  sys.write_interruptions = 1;
  EXPECT_FALSE(t.SetCursor({1, 0}));
  EXPECT_EQ(sys.output, "\x1b[1;1Hx\x1b[1;2H");
}

// A descriptor that takes nothing: a few tries with a pause between, then an error, never a
// loop for good.
TEST_F(TerminalTest, WriteThatTakesNothingIsAnErrorAfterAFewTries) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph('x'), 0));
  sys.write_takes_nothing = true;
  EXPECT_EQ(t.SetCursor({1, 0}), std::make_error_code(std::errc::io_error));
  EXPECT_EQ(sys.writes, 4);
  EXPECT_EQ(sys.pauses, 3);
}

// After a hang-up, writes fail with EIO and reads find the end of the input, or fail with EIO
// too (a pseudo-terminal whose other side closed): nothing of it is a failure, and the modes of a
// terminal that is gone are not put back.
class HangUpWhileWriting : public ::testing::TestWithParam<bool> {};

TEST_P(HangUpWhileWriting, EndsInputWithoutAnError) {
  FakeSys sys;
  sys.answer_cursor = "\x1b[5;9R";
  Terminal terminal(sys, {});
  VtScreen& t = terminal.screen;
  ASSERT_FALSE(t.BeginIo());
  const int mode_changes = sys.mode_changes;
  ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph('x'), 0));
  sys.write_error = EIO;
  sys.hung_up = true;
  if (GetParam()) sys.read_error = EIO;
  EXPECT_FALSE(t.SetCursor({1, 0}));
  Key key;
  ASSERT_FALSE(t.ReadKey(key));
  EXPECT_EQ(key.code, KeyCode::Closed);
  EXPECT_FALSE(t.EndIo());
  EXPECT_EQ(sys.mode_changes, mode_changes);
}

INSTANTIATE_TEST_SUITE_P(Reads, HangUpWhileWriting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return std::string(param.param ? "FailWithEio" : "FindTheEnd");
                         });

TEST_F(TerminalTest, WriteErrorWithTheTerminalStillThereIsReported) {
  VtScreen& t = Make();
  ASSERT_FALSE(t.BeginIo());
  sys.input = {"k"};  // a key waiting: the terminal has not hung up
  ASSERT_FALSE(t.PutGlyph({0, 0}, Glyph('x'), 0));
  sys.write_error = EIO;
  EXPECT_EQ(t.SetCursor({1, 0}), std::error_code(EIO, std::generic_category()));
  sys.write_error.reset();
  Key key;
  ASSERT_FALSE(t.ReadKey(key));
  EXPECT_EQ(key.glyph, Glyph('k')) << "the key read to find out is kept";
}

struct EndCase {
  const char* name;
  std::optional<int> read_error;
  bool hung_up;  // what the terminal says when asked
  KeyCode expected;
  bool failed;
};

class TerminalEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEnd, EndOfInputClosesAndOtherErrorsAreReported) {
  FakeSys sys;
  sys.read_error = GetParam().read_error;
  sys.hung_up = GetParam().hung_up;
  Terminal terminal(sys, {});
  VtScreen& t = terminal.screen;
  Key key;
  const std::error_code error = t.ReadKey(key);
  EXPECT_EQ(static_cast<bool>(error), GetParam().failed);
  if (!error) {
    EXPECT_EQ(key.code, GetParam().expected);
  }
}

// EIO is also what a read from outside the terminal's foreground group gets (with SIGTTIN
// ignored), and what a failing device answers: only the terminal saying it hung up makes it the
// end of input.
INSTANTIATE_TEST_SUITE_P(
    Reads, TerminalEnd,
    ::testing::Values(EndCase{"EndOfFile", std::nullopt, false, KeyCode::Closed, false},
                      EndCase{"HangUp", EIO, true, KeyCode::Closed, false},
                      EndCase{"EioWithoutAHangUp", EIO, false, KeyCode::Closed, true},
                      EndCase{"BadDescriptor", EBADF, false, KeyCode::Closed, true}),
    [](const ::testing::TestParamInfo<EndCase>& param) { return std::string(param.param.name); });

TEST_F(TerminalTest, LoneEscapeComesOutAfterItsTimeOutWithoutBlocking) {
  sys.input = {"\x1b"};
  VtScreen& t = Make();
  Key key;
  ASSERT_FALSE(t.ReadKey(key));
  EXPECT_EQ(key.code, KeyCode::Escape);
  EXPECT_FALSE(sys.closed) << "the wait was bounded by the Escape time-out, not unlimited";
}

}  // namespace
