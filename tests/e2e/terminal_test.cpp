// SPDX-License-Identifier: MIT
// The program on a terminal (80x24 unless a case says otherwise), as a user sees it: the screen,
// the cursor, the exit, the terminal's modes afterwards, and job control.
#include <algorithm>
#include <csignal>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.h"
#include "support/case_name.h"
#include "support/start_setting.h"

namespace {

using e2e::Cell;
using e2e::PtySession;
using e2e::RunOptions;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const std::string kArea = " 2.000000000E+02";
constexpr Cell kInput{1, 0};  // where the line is read on a fresh screen

// Keys reach the program's editor only once it reads in raw mode; keys sent before that meet
// the terminal driver's own echo. The program switches to raw mode and then asks where the
// cursor is, as the last step before it waits for a key. Its earlier queries were made with the
// cursor where the line was written or where it ended, so a report at the input cell after one
// elsewhere marks the moment it is ready.
AssertionResult WaitUntilReading(PtySession& session, Cell input = kInput) {
  const bool reading = session.WaitFor([&] {
    const std::vector<Cell>& reports = session.CursorReports();
    return !reports.empty() && reports.back() == input &&
           std::any_of(reports.begin(), reports.end(), [&](Cell cell) { return cell != input; }) &&
           session.Cursor() == input;
  });
  if (reading) return AssertionSuccess();
  return AssertionFailure() << "the program did not start reading at " << input << "\n"
                            << session.Dump();
}

// Waits until the rows from `first` on show `rows` and the cursor stands at `cursor`.
AssertionResult Shows(PtySession& session, int first, const std::vector<std::string>& rows,
                      Cell cursor) {
  const auto matches = [&] {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (session.Row(first + static_cast<int>(i)) != rows[i]) return false;
    }
    return session.Cursor() == cursor;
  };
  if (session.WaitFor(matches)) return AssertionSuccess();
  AssertionResult failure = AssertionFailure();
  failure << "expected from row " << first << ":\n";
  for (const std::string& row : rows) failure << "  |" << row << "\n";
  return failure << "with the cursor at " << cursor << "; got " << session.Dump();
}

AssertionResult Ends(PtySession& session) {
  if (session.WaitFor([&] { return !session.Running(); })) return AssertionSuccess();
  return AssertionFailure() << "the program did not end; " << session.Dump();
}

std::string Flags(tcflag_t flags) {
  std::ostringstream out;
  out << "0x" << std::hex << flags;
  return out.str();
}

// The modes a program must leave behind: input, output and local flags and the control
// characters.
AssertionResult SameModes(const termios& now, const termios& before) {
  AssertionResult failure = AssertionFailure();
  bool same = true;
  const auto compare = [&](const char* name, tcflag_t a, tcflag_t b) {
    if (a == b) return;
    same = false;
    failure << name << " is " << Flags(a) << ", was " << Flags(b) << "; ";
  };
  compare("c_iflag", now.c_iflag, before.c_iflag);
  compare("c_oflag", now.c_oflag, before.c_oflag);
  compare("c_lflag", now.c_lflag, before.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (now.c_cc[i] == before.c_cc[i]) continue;
    same = false;
    failure << "c_cc[" << i << "] is " << int{now.c_cc[i]} << ", was " << int{before.c_cc[i]}
            << "; ";
  }
  return same ? AssertionSuccess() : failure;
}

bool Raw(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO)) == 0; }
bool Cooked(const termios& modes) {
  return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
}

using support::CaseName;
using support::StartSetting;

// --- Where the line goes ------------------------------------------------------------------

struct Placement {
  std::string name;
  friend void PrintTo(const Placement& c, std::ostream* out) { *out << c.name; }
  std::string shown_before;
  std::vector<std::string> rows;  // from the top of the screen
  Cell input;                     // where the cursor waits for the input
  std::vector<std::string> scrolled_off;
};

class LinePlacement : public ::testing::TestWithParam<Placement> {};

TEST_P(LinePlacement, LineIsWrittenAtTheCursorAndTheInputWaitsOnTheNextRow) {
  const Placement& c = GetParam();
  RunOptions options;
  options.shown_before = c.shown_before;
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session, c.input));
  EXPECT_TRUE(Shows(session, 0, c.rows, c.input));
  EXPECT_EQ(session.ScrolledOff(), c.scrolled_off);
  EXPECT_TRUE(session.Running()) << session.DescribeState();
}

std::string FullRow() {
  std::string row;
  while (row.size() < 80) row.append("123456789_");
  return row;
}

// A full bottom row scrolls up once for the line to start on a fresh row, and once more for the
// line end.
std::vector<std::string> LineAfterAFullBottomRow() {
  std::vector<std::string> rows(21, "");
  rows.push_back(FullRow());
  rows.push_back(kArea);
  rows.push_back("");
  return rows;
}

std::vector<std::string> LineOnTheLastRows() {
  std::vector<std::string> rows(22, "");
  rows.push_back(kArea);
  rows.push_back("");
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    E2eScreen, LinePlacement,
    ::testing::Values(
        Placement{"FreshScreen", "", {kArea, ""}, {1, 0}, {}},
        Placement{"BelowEarlierOutput", "$ shapes\r\n", {"$ shapes", kArea, ""}, {2, 0}, {}},
        Placement{"AfterAPromptOnTheSameRow", "> ", {"> " + kArea, ""}, {1, 0}, {}},
        // The line wraps by itself at the right edge, as on a console.
        Placement{"WrapsAtTheRightEdge",
                  "\x1b[1;71H",
                  {std::string(70, ' ') + kArea.substr(0, 10), kArea.substr(10), ""},
                  {2, 0},
                  {}},
        // On the bottom row the line end scrolls the screen up.
        Placement{"OnTheBottomRow", "top\x1b[24;1H", LineOnTheLastRows(), {23, 0}, {"top"}},
        // The cursor reported in the last column, a wrap pending after a full row: the line
        // starts on the next row, and the row's last character stays.
        Placement{"AfterAFullRow", FullRow(), {FullRow(), kArea, ""}, {2, 0}, {}},
        Placement{"AfterAFullBottomRow",
                  std::string("\x1b[24;1H").append(FullRow()),
                  LineAfterAFullBottomRow(),
                  {23, 0},
                  {"", ""}},
        // Put there, with no wrap pending: the cell may hold text all the same.
        Placement{"CursorMovedToTheLastColumn",
                  "0123456789\x1b[1;10H\x1b[70C",
                  {"0123456789", kArea, ""},
                  {2, 0},
                  {}}),
    CaseName<Placement>);

// --- A terminal that interprets nothing -------------------------------------------------------

struct PlainCase {
  std::string name;
  friend void PrintTo(const PlainCase& c, std::ostream* out) { *out << c.name; }
  std::optional<std::string> term;
  bool answer_queries;
  std::string queries;  // the only control sequences the program may send
};

class PlainTerminal : public ::testing::TestWithParam<PlainCase> {};

// A terminal known to interpret nothing is never asked anything; one that leaves the cursor
// query unanswered is taken to be such a terminal. Both get the line as plain text with CR LF,
// and an editor that erases with backspace, space, backspace.
TEST_P(PlainTerminal, GetsTextWithoutControlSequences) {
  const PlainCase& c = GetParam();
  RunOptions options;
  options.term = c.term;
  options.answer_queries = c.answer_queries;
  PtySession session(options);
  // No report marks the start of the read here: the program asleep waiting for input, in raw
  // mode, with the line written, does.
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(0) == kArea && session.Cursor() == Cell{1, 0} && Raw(session.Modes()) &&
           session.BlockedOnInput();
  })) << session.Dump();
  ASSERT_TRUE(session.Type("abx\x7f\x1b[Dc"));
  ASSERT_TRUE(Shows(session, 0, {kArea, "abc", ""}, {1, 3}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_TRUE(Shows(session, 0, {kArea, "abc", ""}, {2, 0}));
  EXPECT_EQ(session.Output(), c.queries + kArea + "\r\nabx\b \bc\r\n");
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

INSTANTIATE_TEST_SUITE_P(
    E2ePlain, PlainTerminal,
    ::testing::Values(PlainCase{"DumbTerminal", "dumb", true, ""},
                      PlainCase{"NoTerminalNamed", std::nullopt, true, ""},
                      PlainCase{"EmptyTerminalName", "", true, ""},
                      // Waits for the answer once, then writes as to the dumb terminal.
                      PlainCase{"QueryUnanswered", "xterm", false, "\x1b[6n"}),
    CaseName<PlainCase>);

// A window of 100x50 that reports no size, after 40 rows of output: the program must find the
// window, and write below the output rather than on a row of a window it guessed.
TEST(E2eScreen, WindowThatReportsNoSizeIsMeasured) {
  RunOptions options;
  options.rows = 50;
  options.columns = 100;
  options.report_size = false;
  for (int i = 1; i <= 40; ++i) options.shown_before.append(std::to_string(i)).append("\r\n");
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session, {41, 0}));
  EXPECT_TRUE(Shows(session, 39, {"40", kArea, ""}, {41, 0}));
  ASSERT_TRUE(session.Type(std::string(150, 'x')));
  EXPECT_TRUE(Shows(session, 41, {std::string(100, 'x'), std::string(50, 'x'), ""}, {42, 50}))
      << "the line wraps at the window's real width";
  EXPECT_TRUE(session.ScrolledOff().empty());
}

TEST(E2eScreen, TypedTextIsEchoedWhileTheProgramWaits) {
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  EXPECT_TRUE(session.Running()) << session.DescribeState();
  ASSERT_TRUE(session.Type("hello"));
  ASSERT_TRUE(Shows(session, 0, {kArea, "hello", ""}, {1, 5}));
  EXPECT_TRUE(session.Running()) << session.DescribeState();
  EXPECT_TRUE(Raw(session.Modes())) << "keys are read one at a time, unechoed by the terminal";
  EXPECT_EQ(session.Modes().c_lflag & IEXTEN, 0u);
  EXPECT_EQ(session.Modes().c_iflag & ICRNL, 0u) << "Enter arrives as a carriage return";
  EXPECT_NE(session.Modes().c_lflag & ISIG, 0u) << "Ctrl-C must still interrupt";
}

// --- Editing -------------------------------------------------------------------------------

struct Edit {
  std::string name;
  friend void PrintTo(const Edit& c, std::ostream* out) { *out << c.name; }
  std::string keys;
  // The input rows (from the input row on) and the cursor once every key is taken. Each case ends
  // with a key that changes the screen, so that reaching this state means all keys were read.
  std::vector<std::string> rows;
  Cell cursor;
};

class Editing : public ::testing::TestWithParam<Edit> {};

TEST_P(Editing, KeysEditTheLineOnTheScreen) {
  const Edit& c = GetParam();
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type(c.keys));
  EXPECT_TRUE(Shows(session, kInput.row, c.rows, c.cursor));
  EXPECT_EQ(session.Row(0), kArea) << "the program's line is not part of the input";
  EXPECT_TRUE(session.Running()) << session.DescribeState();
}

const std::string kWide(80, 'x');  // a full row

INSTANTIATE_TEST_SUITE_P(
    E2eEditing, Editing,
    ::testing::Values(
        Edit{"InsertAndMoveCsi", "abc\x1b[D\x1b[DX\x1b[HY\x1b[F\x7f", {"YaXb"}, {1, 4}},
        Edit{"InsertAndMoveSs3", "abc\x1bOD\x1bODX\x1bOHY\x1bOF\x7f", {"YaXb"}, {1, 4}},
        Edit{"HomeAndEndVt220", "abc\x1b[D\x1b[DX\x1b[1~Y\x1b[4~\x7f", {"YaXb"}, {1, 4}},
        Edit{"HomeAndEndRxvtAndCtrlH", "abc\x1b[D\x1b[DX\x1b[7~Y\x1b[8~\x08", {"YaXb"}, {1, 4}},
        Edit{"RightCsiAndSs3", "abc\x1b[H\x1b[C\x1bOCZ", {"abZc"}, {1, 3}},
        Edit{"BackspaceMidLineClosesTheGap", "abcd\x1b[D\x7f", {"abd"}, {1, 2}},
        Edit{"DeleteTakesTheCharacterUnderTheCursor", "abcd\x1b[H\x1b[C\x1b[3~", {"acd"}, {1, 1}},
        Edit{"DeleteAtTheEndKeepsTheLine", "abc\x1b[3~Z", {"abcZ"}, {1, 4}},
        Edit{"BackspaceAtTheStartKeepsTheLine", "ab\x1b[H\x7fZ", {"Zab"}, {1, 1}},
        Edit{"MovesStopAtBothEnds",
             "\x1b[D\x1b[Hab\x1b[C\x1b[FZ\x1b[H\x1b[D\x1bODY",
             {"YabZ"},
             {1, 1}},
        // Escape, then Left arrow: the first Escape byte is the key, the second starts the arrow.
        Edit{"EscapeClearsTheLine", "abc\x1b\x1b[Dd", {"d", ""}, {1, 1}},
        Edit{"EscapeClearsAWrappedLine", kWide + kWide + "yz\x1b\x1b[Dd", {"d", "", ""}, {1, 1}},
        Edit{"InsertPushesTheTailAcrossTheWrap",
             kWide + "\x1b[HY",
             {std::string("Y").append(kWide, 1), "x"},
             {1, 1}},
        Edit{"BackspacePullsTheTailBackAcrossTheWrap",
             "a" + kWide + "\x1b[H\x1b[C\x7f",
             {kWide, ""},
             {1, 0}},
        Edit{"CursorFollowsTheWrap", kWide + "ab\x1b[D\x1b[D\x1b[D", {kWide, "ab"}, {1, 79}},
        Edit{"Utf8IsEchoed", "aé€b", {"aé€b"}, {1, 4}},
        Edit{"Utf8IsErasedWholeByBackspace", "aéb\x1b[D\x7f", {"ab"}, {1, 1}},
        Edit{"Utf8IsErasedWholeByDelete", "éa\x1b[H\x1b[3~", {"a"}, {1, 0}},
        Edit{"Utf8AtTheEndIsErasedWhole", "aé\x7f", {"a"}, {1, 1}},
        Edit{"ControlByteIsNotShown",
             "a\x01\x02\x7f"
             "b",
             {"b"},
             {1, 1}},
        Edit{"TabAndBellAreNotShown",
             "a\tb\x07"
             "c",
             {"abc"},
             {1, 3}},
        Edit{"UnknownSequenceIsNotShown", "a\x1b[99~b", {"ab"}, {1, 2}},
        Edit{"UpAndDownAreNotShown", "a\x1b[A\x1bOBb", {"ab"}, {1, 2}},
        Edit{"AltCombinationIsNotShown", "a\x1bxb", {"ab"}, {1, 2}},
        Edit{"C1ControlIsNotShown",
             "a\xc2\x85"
             "b",
             {"ab"},
             {1, 2}},
        Edit{"InvalidUtf8IsNotShown", "a\xff\xc3(b", {"a(b"}, {1, 3}},
        // A wide character takes two cells and is edited as one character.
        Edit{"WideCharacterTakesTwoCells", "a漢b", {"a漢b"}, {1, 4}},
        Edit{"WideCharactersOfSeveralScripts", "漢字かなＡ한", {"漢字かなＡ한"}, {1, 12}},
        Edit{"LeftAndRightMoveOverAWideCharacter", "a漢b\x1b[D\x1b[DX\x1b[CY", {"aX漢Yb"}, {1, 5}},
        Edit{"BackspaceErasesAWideCharacterWhole", "a漢b\x1b[D\x7f", {"ab"}, {1, 1}},
        Edit{"DeleteErasesAWideCharacterWhole", "漢a\x1b[H\x1b[3~", {"a"}, {1, 0}},
        Edit{"InsertBeforeAWideCharacterKeepsItWhole", "漢字\x1b[HX", {"X漢字"}, {1, 1}},
        // A wide character never straddles two rows: one that does not fit in the last column
        // starts the next row, and the column is left blank.
        Edit{"WideCharacterInTheLastColumnStartsTheNextRow",
             std::string(79, 'x') + "漢b",
             {std::string(79, 'x'), "漢b"},
             {2, 3}},
        Edit{"WideCharacterFillsTheRowsLastTwoColumns",
             std::string(78, 'x') + "漢b",
             {std::string(78, 'x') + "漢", "b"},
             {2, 1}},
        Edit{"InsertPushesAWideCharacterToTheNextRow",
             std::string(78, 'x') + "漢\x1b[HY",
             {"Y" + std::string(78, 'x'), "漢"},
             {1, 1}},
        Edit{"BackspacePullsAWideCharacterBackToTheRow",
             "a" + std::string(78, 'x') + "漢\x1b[H\x1b[C\x7f",
             {std::string(78, 'x') + "漢", ""},
             {1, 0}},
        Edit{"BackspaceAfterAWideCharacterMovedToTheNextRow",
             std::string(79, 'x') + "漢\x7f",
             {std::string(79, 'x'), ""},
             {1, 79}},
        // Combining and zero-width characters are not taken: they would change the character
        // before them on the screen, not in the line.
        Edit{"CombiningCharacterIsNotTaken",
             "e\xcc\x81"
             "x",
             {"ex"},
             {1, 2}},
        Edit{"ZeroWidthSpaceIsNotTaken",
             "a\xe2\x80\x8b"
             "b",
             {"ab"},
             {1, 2}}),
    CaseName<Edit>);

TEST(E2eEditing, EscapeKeyAloneClearsTheLineAndTypingGoesOn) {
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  // Nothing follows the Escape byte: only the passing of time makes it the Escape key.
  ASSERT_TRUE(session.Type("\x1b"));
  ASSERT_TRUE(Shows(session, 1, {""}, {1, 0}));
  ASSERT_TRUE(session.Type("de"));
  EXPECT_TRUE(Shows(session, 1, {"de"}, {1, 2}));
}

// --- Ending the line -------------------------------------------------------------------------

struct Ending {
  std::string name;
  friend void PrintTo(const Ending& c, std::ostream* out) { *out << c.name; }
  std::string keys;               // typed before the end key
  std::vector<std::string> rows;  // the input rows they show
  Cell cursor_before;
  std::string end_key;
  Cell cursor_after;  // column 0 of the row below the whole line
};

class LineEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(LineEnd, EndsTheRunWithStatusZeroAndRestoresTheTerminal) {
  const Ending& c = GetParam();
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(Raw(session.Modes()));
  ASSERT_TRUE(session.Type(c.keys));
  ASSERT_TRUE(Shows(session, kInput.row, c.rows, c.cursor_before));
  ASSERT_TRUE(session.Type(c.end_key));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_TRUE(Shows(session, kInput.row, c.rows, c.cursor_after)) << "the line end is echoed";
  EXPECT_EQ(session.Row(0), kArea);
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

INSTANTIATE_TEST_SUITE_P(
    E2eEnd, LineEnd,
    ::testing::Values(
        Ending{"EnterAfterText", "abc", {"abc"}, {1, 3}, "\r", {2, 0}},
        Ending{"EnterAlone", "", {""}, {1, 0}, "\r", {2, 0}},
        Ending{"LineFeed", "abc", {"abc"}, {1, 3}, "\n", {2, 0}},
        Ending{"CtrlD", "abc", {"abc"}, {1, 3}, "\x04", {2, 0}},
        Ending{"CtrlDAlone", "", {""}, {1, 0}, "\x04", {2, 0}},
        Ending{"EnterWithTheCursorMidLine", "abc\x1b[D\x1b[D", {"abc"}, {1, 1}, "\r", {2, 0}},
        Ending{"EnterWithTheCursorOnTheFirstRowOfAWrappedLine",
               kWide + "tail\x1b[H",
               {kWide, "tail"},
               {1, 0},
               "\r",
               {3, 0}}),
    CaseName<Ending>);

// --- Keys typed while the program starts -------------------------------------------------------

struct TypeAhead {
  std::string name;
  std::string keys;
  std::vector<std::string> rows;  // from the top
  Cell cursor;
  std::optional<int> exit_status;  // none, and no signal: still running
  std::optional<int> signal_number;
  friend void PrintTo(const TypeAhead& c, std::ostream* out) { *out << c.name; }
};

class KeysTypedAhead : public ::testing::TestWithParam<TypeAhead> {};

// Typed before the program has written anything: they must be neither lost nor echoed twice, and
// the editor takes them once it reads.
TEST_P(KeysTypedAhead, AreTakenByTheEditorOnce) {
  const TypeAhead& c = GetParam();
  RunOptions options;
  options.typed_ahead = c.keys;
  PtySession session(options);
  if (c.signal_number) {
    ASSERT_TRUE(Ends(session));
    EXPECT_EQ(session.TerminatingSignal(), c.signal_number) << session.Dump();
  } else {
    ASSERT_TRUE(Shows(session, 0, c.rows, c.cursor));
    if (c.exit_status) {
      ASSERT_TRUE(Ends(session));
      EXPECT_EQ(session.ExitStatus(), c.exit_status) << session.Dump();
    } else {
      EXPECT_TRUE(session.Running()) << session.DescribeState();
      // The editor goes on from them.
      ASSERT_TRUE(session.Type("\x1b[F!"));
      EXPECT_TRUE(
          Shows(session, 1, {c.rows[1] + "!"}, {1, static_cast<int>(c.rows[1].size()) + 1}));
    }
  }
  if (!session.Running()) {
    EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    E2eTypeAhead, KeysTypedAhead,
    ::testing::Values(
        TypeAhead{"Text", "ab", {kArea, "ab", ""}, {1, 2}, std::nullopt, std::nullopt},
        TypeAhead{
            "EditingKeys", "abc\x1b[D\x7f", {kArea, "ac", ""}, {1, 1}, std::nullopt, std::nullopt},
        TypeAhead{"WholeLine", "ab\r", {kArea, "ab", ""}, {2, 0}, 0, std::nullopt},
        TypeAhead{"Interrupt", "\x03", {}, {}, std::nullopt, SIGINT}),
    CaseName<TypeAhead>);

// --- The modes the terminal had ---------------------------------------------------------------

enum class WayOut { Enter, Terminate, Stop };

struct Leaving {
  std::string name;
  WayOut way;
  friend void PrintTo(const Leaving& c, std::ostream* out) { *out << c.name; }
};

class UnusualModes : public ::testing::TestWithParam<Leaving> {};

// Settings a user may have made: the program must give back exactly these, not a default set.
void Unusual(termios& modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | ECHOE);
  modes.c_lflag |= TOSTOP;
  modes.c_iflag |= INLCR | IXANY;
  modes.c_oflag |= ONLRET;
  modes.c_cc[VERASE] = 0x08;
  modes.c_cc[VKILL] = 0x0b;
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 7;
}

TEST_P(UnusualModes, AreWhatTheProgramLeavesBehind) {
  RunOptions options;
  options.adjust_modes = Unusual;
  PtySession session(options);
  termios expected = session.ModesBefore();
  termios unusual = expected;
  Unusual(unusual);
  ASSERT_TRUE(SameModes(expected, unusual)) << "the terminal did not take the settings";
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  switch (GetParam().way) {
    case WayOut::Enter:
      ASSERT_TRUE(session.Type("\r"));
      ASSERT_TRUE(Ends(session));
      EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
      break;
    case WayOut::Terminate:
      session.Signal(SIGTERM);
      ASSERT_TRUE(Ends(session));
      EXPECT_EQ(session.TerminatingSignal(), SIGTERM) << session.Dump();
      break;
    case WayOut::Stop:
      session.Signal(SIGTSTP);
      ASSERT_TRUE(session.WaitFor([&] { return session.Stopped(); })) << session.Dump();
      break;
  }
  EXPECT_TRUE(SameModes(session.Modes(), expected));
}

INSTANTIATE_TEST_SUITE_P(E2eRestore, UnusualModes,
                         ::testing::Values(Leaving{"Enter", WayOut::Enter},
                                           Leaving{"Terminate", WayOut::Terminate},
                                           Leaving{"Stop", WayOut::Stop}),
                         CaseName<Leaving>);

// --- Signals -----------------------------------------------------------------------------

struct Ender {
  std::string name;
  friend void PrintTo(const Ender& c, std::ostream* out) { *out << c.name; }
  int signal_number;
  std::string key;  // typed to make the signal; empty: sent with kill
};

class EndingSignal : public ::testing::TestWithParam<Ender> {};

TEST_P(EndingSignal, RestoresTheTerminalAndDiesOfTheSignal) {
  const Ender& c = GetParam();
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  ASSERT_TRUE(Raw(session.Modes())) << "the restore below would prove nothing";
  if (c.key.empty()) {
    session.Signal(c.signal_number);
  } else {
    ASSERT_TRUE(session.Type(c.key));
  }
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.TerminatingSignal(), c.signal_number) << session.Dump();
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

INSTANTIATE_TEST_SUITE_P(
    E2eSignals, EndingSignal,
    ::testing::Values(Ender{"Interrupt", SIGINT, ""}, Ender{"Terminate", SIGTERM, ""},
                      Ender{"HangUp", SIGHUP, ""}, Ender{"Quit", SIGQUIT, ""},
                      Ender{"Abort", SIGABRT, ""}, Ender{"CtrlC", SIGINT, "\x03"},
                      Ender{"CtrlBackslash", SIGQUIT, "\x1c"},
                      // Every other signal whose default action ends the
                      // process, the faults among them.
                      Ender{"User1", SIGUSR1, ""}, Ender{"User2", SIGUSR2, ""},
                      Ender{"Alarm", SIGALRM, ""}, Ender{"VirtualAlarm", SIGVTALRM, ""},
                      Ender{"Profiling", SIGPROF, ""}, Ender{"CpuLimit", SIGXCPU, ""},
                      Ender{"FileSizeLimit", SIGXFSZ, ""}, Ender{"Segfault", SIGSEGV, ""},
                      Ender{"BusError", SIGBUS, ""}, Ender{"IllegalInstruction", SIGILL, ""},
                      Ender{"BadSystemCall", SIGSYS, ""}, Ender{"FloatingPoint", SIGFPE, ""},
                      Ender{"Trap", SIGTRAP, ""}, Ender{"StackFault", SIGSTKFLT, ""},
                      Ender{"PowerFailure", SIGPWR, ""}, Ender{"InputOutput", SIGIO, ""},
                      Ender{"FirstRealTime", SIGRTMIN, ""}, Ender{"LastRealTime", SIGRTMAX, ""}),
    CaseName<Ender>);

// Under nohup: a SIGHUP sent is nothing to the program, and the terminal going away is the end
// of its input, an ordinary end.
TEST(E2eSignals, IgnoredHangUpStaysIgnored) {
  RunOptions options;
  options.ignored_signals = {SIGHUP};
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session));
  session.Signal(SIGHUP);
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
}

TEST(E2eSignals, HangUpWithTheSignalIgnoredIsTheEndOfInput) {
  RunOptions options;
  options.ignored_signals = {SIGHUP};
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  session.HangUp();
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.DescribeState();
}

struct Stopper {
  std::string name;
  friend void PrintTo(const Stopper& c, std::ostream* out) { *out << c.name; }
  std::string key;  // typed to stop the program; empty: SIGTSTP sent with kill
};

class Suspend : public ::testing::TestWithParam<Stopper> {};

TEST_P(Suspend, StopRestoresTheTerminalAndContinueResumesTheLine) {
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  ASSERT_TRUE(Raw(session.Modes()));

  if (GetParam().key.empty()) {
    session.Signal(SIGTSTP);
  } else {
    ASSERT_TRUE(session.Type(GetParam().key));
  }
  ASSERT_TRUE(session.WaitFor([&] { return session.Stopped(); })) << session.Dump();
  EXPECT_TRUE(Cooked(session.Modes())) << "the user's shell gets the terminal back as it was";
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));

  // Meanwhile a shell writes to the screen; on resuming, the line is drawn again where the
  // cursor then is.
  session.ShowOnScreen("\r\n[1]+  Stopped\r\n$ fg\r\n");
  session.Signal(SIGCONT);
  ASSERT_TRUE(session.WaitFor([&] { return session.Continued() && Raw(session.Modes()); }))
      << "raw mode again after SIGCONT; " << session.Dump();
  ASSERT_TRUE(Shows(session, 4, {"abc"}, {4, 3}));
  EXPECT_EQ(session.Row(1), "abc") << "what the shell left on the screen stays";

  ASSERT_TRUE(session.Type("d\x1b[D\x1b[DX"));
  ASSERT_TRUE(Shows(session, 4, {"abXcd"}, {4, 3}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_TRUE(Shows(session, 4, {"abXcd"}, {5, 0}));
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

INSTANTIATE_TEST_SUITE_P(E2eStop, Suspend,
                         ::testing::Values(Stopper{"Signal", ""}, Stopper{"CtrlZ", "\x1a"}),
                         CaseName<Stopper>);

// A SIGCONT with no stop before it (kill -CONT) leaves nothing changed on the screen: the line is
// drawn where it is, not again beside itself.
TEST(E2eStop, ContinueWithoutAStopDrawsTheLineInPlace) {
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc\x1b[D"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 2}));
  for (int i = 0; i < 2; ++i) {
    const std::size_t asked = session.CursorReports().size();
    session.Signal(SIGCONT);
    // Each resume asks where the cursor is before it draws.
    ASSERT_TRUE(session.WaitFor([&] { return session.CursorReports().size() > asked; }))
        << session.Dump();
  }
  ASSERT_TRUE(session.Type("X"));
  EXPECT_TRUE(Shows(session, 1, {"abXc", ""}, {1, 3}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
}

// Under tmux new 'shapes' or script -c, the program's group is orphaned and the kernel discards
// the stop: the line stays in raw mode and editing goes on.
TEST(E2eStop, CtrlZWhereNoStopCanHappenKeepsEditing) {
  RunOptions options;
  options.group = e2e::Group::Orphaned;
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc"));
  ASSERT_TRUE(Shows(session, 1, {"abc"}, {1, 3}));
  ASSERT_TRUE(session.Type("\x1a"));
  ASSERT_TRUE(session.Type("d"));
  ASSERT_TRUE(Shows(session, 1, {"abcd"}, {1, 4}));
  EXPECT_FALSE(session.Stopped());
  EXPECT_TRUE(Raw(session.Modes())) << "the terminal would echo and edit nothing";
  ASSERT_TRUE(session.Type("\x1b[DX"));
  ASSERT_TRUE(Shows(session, 1, {"abcXd"}, {1, 4}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

// On a dumb terminal, back from a stop, the line is written again after what the shell wrote,
// to go on with.
TEST(E2eStop, PlainLineIsWrittenAgainAfterTheStop) {
  RunOptions options;
  options.term = "dumb";
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([&] {
    return session.Row(0) == kArea && Raw(session.Modes()) && session.BlockedOnInput();
  })) << session.Dump();
  ASSERT_TRUE(session.Type("ab"));
  ASSERT_TRUE(Shows(session, 1, {"ab"}, {1, 2}));
  session.Signal(SIGTSTP);
  ASSERT_TRUE(session.WaitFor([&] { return session.Stopped(); })) << session.Dump();
  session.ShowOnScreen("\r\n$ fg\r\n");
  session.Signal(SIGCONT);
  ASSERT_TRUE(Shows(session, 2, {"$ fg", "ab"}, {3, 2}));
  ASSERT_TRUE(session.Type("c\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_EQ(session.Row(3), "abc");
}

// --- Input that is not the program's ---------------------------------------------------------

// Keys typed after Enter, in the same burst, are the next reader's: the shell's.
TEST(E2eInput, KeysTypedAfterEnterAreLeftForTheNextReader) {
  PtySession session;
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("abc\recho TYPED\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_EQ(session.TakeUnreadInput(), "echo TYPED\r");
}

// Started in the background with SIGTTIN and SIGTTOU ignored, reads of the terminal fail with
// EIO: no hang-up, so a read error, after the line written as plain text (the cursor's answer
// would go to the shell); the terminal keeps its modes.
TEST(E2eInput, ReadFromTheBackgroundIsAReadErrorAfterTheLine) {
  RunOptions options;
  options.group = e2e::Group::Background;
  options.ignored_signals = {SIGTTIN, SIGTTOU};
  PtySession session(options);
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 1) << session.Dump();
  EXPECT_EQ(session.Row(0), kArea);
  EXPECT_EQ(session.Row(1), "shapes: read error: Input/output error") << session.Dump();
  EXPECT_EQ(session.Output().find("\x1b["), std::string::npos) << "nothing asked";
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

// --- The window resized while the line is read ------------------------------------------------

// At 40x6, a line of 46 characters takes two rows; at 20x4 it takes three. The line is drawn
// again from its start in the new geometry, so that typing and moving go on right, and again
// when the window grows.
TEST(E2eResize, LineFollowsTheWindow) {
  RunOptions options;
  options.rows = 6;
  options.columns = 40;
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session));
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  ASSERT_TRUE(session.Type(typed));
  ASSERT_TRUE(Shows(session, 1, {typed.substr(0, 40), typed.substr(40)}, {2, 6}));

  session.Resize(4, 20);
  ASSERT_TRUE(session.Type("!"));
  EXPECT_TRUE(Shows(
      session, 0,
      {kArea.substr(0, 20), typed.substr(0, 20), typed.substr(20, 20), typed.substr(40) + "!"},
      {3, 7}))
      << "drawn in 20 columns";
  ASSERT_TRUE(session.Type("\x1b[H\x1b[C*"));
  EXPECT_TRUE(Shows(session, 1, {"a*" + typed.substr(1, 18)}, {1, 2}));

  session.Resize(6, 60);
  ASSERT_TRUE(session.Type("\x1b[F"));
  const std::string line = "a*" + typed.substr(1) + "!";
  EXPECT_TRUE(Shows(session, 1, {line, ""}, {1, static_cast<int>(line.size())}))
      << "End goes to the end of the line drawn in 60 columns";
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
}

// --- A line longer than the window holds ------------------------------------------------------

struct LongLine {
  std::string name;
  friend void PrintTo(const LongLine& c, std::ostream* out) { *out << c.name; }
  int columns;
  int rows;
  bool report_size;
  std::size_t kept;  // characters the line holds of the 5000 typed
  std::string shown_before{};
  std::size_t line_row = 0;  // where the program's line is written
};

class LongInput : public ::testing::TestWithParam<LongLine> {};

// The whole screen as it must look: the program's line, then the input wrapped at the window's
// width, the top `scrolled` of these rows gone off the screen.
struct Layout {
  std::vector<std::string> rows;  // every row the run wrote, from the program's line on
  std::string Row(std::size_t index) const { return index < rows.size() ? rows[index] : ""; }
};

Layout LayOut(std::size_t line_row, const std::string& line, std::size_t width) {
  Layout layout{std::vector<std::string>(line_row, "")};
  layout.rows.push_back(kArea);
  for (std::size_t at = 0; at < line.size(); at += width)
    layout.rows.push_back(line.substr(at, width));
  if (line.size() % width == 0) layout.rows.push_back("");  // the end cursor starts a new row
  return layout;
}

TEST_P(LongInput, LineIsCutToWhatFitsAndTheScreenScrollsWithIt) {
  const LongLine& c = GetParam();
  RunOptions options;
  options.rows = c.rows;
  options.columns = c.columns;
  options.report_size = c.report_size;
  options.shown_before = c.shown_before;
  PtySession session(options);
  ASSERT_TRUE(
      WaitUntilReading(session, {std::min(static_cast<int>(c.line_row) + 1, c.rows - 1), 0}));

  const std::string pattern = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string typed;
  while (typed.size() < 5000) typed += pattern;
  typed.resize(5000);
  for (std::size_t at = 0; at < typed.size(); at += 100)
    ASSERT_TRUE(session.Type(typed.substr(at, 100)));

  const auto width = static_cast<std::size_t>(c.columns);
  const auto height = static_cast<std::size_t>(c.rows);
  const Layout layout = LayOut(c.line_row, typed.substr(0, c.kept), width);
  const std::size_t end_row = layout.rows.size() - 1;  // the row of the end cursor, unscrolled
  const std::size_t scrolled = end_row >= height ? end_row - height + 1 : 0;
  std::vector<std::string> screen;
  for (std::size_t row = 0; row < height; ++row) screen.push_back(layout.Row(row + scrolled));
  const Cell end{static_cast<int>(end_row - scrolled), static_cast<int>(c.kept % width)};
  ASSERT_TRUE(Shows(session, 0, screen, end));
  EXPECT_EQ(session.ScrolledOff(),
            std::vector<std::string>(layout.rows.begin(),
                                     layout.rows.begin() + static_cast<std::ptrdiff_t>(scrolled)))
      << "the program's line scrolls off the top, whole";
  EXPECT_TRUE(session.Running()) << session.DescribeState();

  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  // The line end takes the cursor below the line, scrolling once more at the bottom.
  const std::size_t scrolled_after = end_row + 1 >= height ? end_row + 2 - height : 0;
  screen.clear();
  for (std::size_t row = 0; row < height; ++row) screen.push_back(layout.Row(row + scrolled_after));
  EXPECT_TRUE(Shows(session, 0, screen, {static_cast<int>(end_row + 1 - scrolled_after), 0}));
  EXPECT_EQ(session.ScrolledOff().size(), scrolled_after);
  EXPECT_TRUE(SameModes(session.Modes(), session.ModesBefore()));
}

INSTANTIATE_TEST_SUITE_P(
    E2eLongLine, LongInput,
    ::testing::Values(
        // 80x24 cells less the one the cursor needs after the line's last character.
        LongLine{"FillsTheWindow", 80, 24, true, 80 * 24 - 1},
        LongLine{"FillsTheWindowFromTheBottomRow", 80, 24, true, 80 * 24 - 1, "\x1b[24;1H", 23},
        // A terminal that reports no size is taken to be 80x24.
        LongLine{"FillsTheMeasuredWindowWhenNoSizeIsReported", 80, 24, false, 80 * 24 - 1},
        LongLine{"FillsANarrowWindowThatReportsNoSize", 30, 10, false, 30 * 10 - 1},
        // On a large window the fixed bound of 4096 characters is reached first.
        LongLine{"StopsAtTheFixedBoundOnALargeWindow", 200, 30, true, 4096}),
    CaseName<LongLine>);

// --- Arguments and locale -----------------------------------------------------------------------

class StartUp : public ::testing::TestWithParam<StartSetting> {};

TEST_P(StartUp, ChangesNothingOnTheScreen) {
  const StartSetting& c = GetParam();
  RunOptions options;
  options.arguments = c.arguments;
  options.environment = c.environment;
  PtySession session(options);
  ASSERT_TRUE(WaitUntilReading(session));
  ASSERT_TRUE(session.Type("ok"));
  ASSERT_TRUE(Shows(session, 0, {kArea, "ok", ""}, {1, 2}));
  ASSERT_TRUE(session.Type("\r"));
  ASSERT_TRUE(Ends(session));
  EXPECT_EQ(session.ExitStatus(), 0) << session.Dump();
  EXPECT_TRUE(Shows(session, 0, {kArea, "ok", ""}, {2, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    E2eStartUp, StartUp,
    ::testing::Values(StartSetting{"Help", {"--help"}, {}},
                      StartSetting{"TwoArguments", {"x", "y"}, {}},
                      StartSetting{"GermanUtf8", {}, {{"LC_ALL", "de_DE.UTF-8"}}},
                      StartSetting{"PashtoUtf8", {}, {{"LC_ALL", "ps_AF.UTF-8"}}},
                      StartSetting{"GermanLatin1", {}, {{"LC_ALL", "de_DE.ISO-8859-1"}}},
                      StartSetting{"MixedCategories",
                                   {},
                                   {{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "ps_AF.UTF-8"}}},
                      StartSetting{"UnknownLocale", {}, {{"LC_ALL", "xx_YY.UTF-8"}}}),
    CaseName<StartSetting>);

}  // namespace
