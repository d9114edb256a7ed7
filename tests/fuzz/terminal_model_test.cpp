// SPDX-License-Identifier: MIT
// The terminal fuzz target's judge of the backend's output, on its own: output it must let
// through, and output it must stop, each with the property it names.
#include "terminal_model.h"

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "support/case_name.h"

namespace fuzz {

// The fuzz targets abort on a broken property; here it is an exception that carries it.
struct Broken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void Fail(std::string_view what) { throw Broken(std::string(what)); }

}  // namespace fuzz

namespace {

using fuzz::Cell;
using fuzz::OutputChecker;
using fuzz::TrueCursor;

// What the terminal was given before the output: its size as the backend read it (0 by 0: it
// could not be read), and whether the console writes plain text, with CR LF line ends or not.
enum class Mode { Device, PlainCrLf, PlainLf };

struct OutputCase {
  const char* name;
  std::string output;
  Mode mode = Mode::Device;
  int columns = 80;
  int rows = 24;
  const char* broken = "";  // the property it breaks; empty: it breaks none
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// The property the output breaks, read to its end; empty when it breaks none.
std::string Judge(const OutputCase& c) {
  OutputChecker checker(true);
  checker.Terminal().Resize(c.columns == 0 ? 80 : c.columns, c.rows == 0 ? 24 : c.rows);
  checker.SizeRead(c.columns, c.rows);
  if (c.mode != Mode::Device) checker.Plain(c.mode == Mode::PlainCrLf);
  try {
    checker.Take(c.output);
    checker.CheckComplete(false);
  } catch (const fuzz::Broken& broken) {
    return broken.what();
  }
  return "";
}

class Output : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Output, BreaksOnlyTheNamedProperty) { EXPECT_EQ(Judge(GetParam()), GetParam().broken); }

INSTANTIATE_TEST_SUITE_P(
    Checker, Output,
    ::testing::Values(
        OutputCase{"TextAndMovesInTheWindow", "\x1b[1;1Habc\xc3\xa9\x1b[24;80H\x1b[6n"},
        OutputCase{"IndexOnTheBottomLine",
                   "\x1b[24;1Hab\x1b"
                   "D"},
        OutputCase{"ControlByteEchoed", "ab\x07", Mode::Device, 80, 24,
                   "no control byte is written but ESC"},
        OutputCase{"C1ControlEchoed", "a\xc2\x9b", Mode::Device, 80, 24,
                   "text is whole, printable characters"},
        OutputCase{"BrokenCharacter", "\xc3x", Mode::Device, 80, 24,
                   "text is whole, printable characters"},
        OutputCase{"HalfACharacterAtTheEnd", "a\xe2\x82", Mode::Device, 80, 24,
                   "the output ends with no sequence or character half-written"},
        OutputCase{"HalfASequenceAtTheEnd", "a\x1b[1;", Mode::Device, 80, 24,
                   "the output ends with no sequence or character half-written"},
        OutputCase{"ErasesToTheEnds", "\x1b[1;1Hab\x1b[K\x1b[J"},
        OutputCase{"EraseOfTheWholeScreen", "\x1b[2J", Mode::Device, 80, 24,
                   "an erase is to the end of the row or the window"},
        OutputCase{"OtherSequence", "\x1b[5m", Mode::Device, 80, 24,
                   "the only CSI sequences are the cursor position, its query and the erases"},
        OutputCase{"OtherEscape",
                   "\x1b"
                   "c",
                   Mode::Device, 80, 24, "ESC starts only a CSI sequence or an index"},
        OutputCase{"PositionBelowTheWindow", "\x1b[25;1H", Mode::Device, 80, 24,
                   "a cursor position lies inside the window"},
        OutputCase{"TextOnPastTheRightEdgeByTheWrap", "\x1b[1;2Habc\x1b[2;2H", Mode::Device, 3, 5},
        OutputCase{"IndexAboveTheBottomLine",
                   "\x1b[23;1H\x1b"
                   "D",
                   Mode::Device, 80, 24, "an index is sent on the bottom line, where it scrolls"},
        OutputCase{"IndexWithAWrapPending",
                   "\x1b[5;1Habc\x1b"
                   "D",
                   Mode::Device, 3, 5, "an index is sent with no wrap pending"},
        OutputCase{"FarCornerWithTheSizeKnown", "\x1b[9999;9999H\x1b[6n", Mode::Device, 80, 24,
                   "the far corner is sent only when the size could not be read"},
        OutputCase{"FarCornerWithoutItsQuery", "\x1b[9999;9999Hx", Mode::Device, 0, 0,
                   "the far corner is followed by the cursor query"},
        OutputCase{"MeasurementNotPutBack", "\x1b[9999;9999H\x1b[6n", Mode::Device, 0, 0,
                   "a measurement puts the cursor back"},
        OutputCase{"PlainEchoAndErase", "ab\b \b\r\n", Mode::PlainCrLf},
        OutputCase{"PlainLineFeedAlone", "ab\n", Mode::PlainLf},
        OutputCase{"PlainSequence", "a\x1b[D", Mode::PlainCrLf, 80, 24,
                   "plain text has no control sequence or control byte"},
        OutputCase{"PlainEraseOfNothing", "a\r\n\b \b", Mode::PlainCrLf, 80, 24,
                   "an erase takes back a character echoed on the line"},
        OutputCase{"PlainEraseHalfWritten", "ab\bx", Mode::PlainCrLf, 80, 24,
                   "a backspace is followed by a space"},
        OutputCase{"PlainBareLineFeed", "a\n", Mode::PlainCrLf, 80, 24, "a line end is CR LF"},
        OutputCase{"PlainCarriageReturnAdded", "a\r\n", Mode::PlainLf, 80, 24,
                   "where the terminal adds the CR, a line end is LF alone"}),
    support::CaseName<OutputCase>);

// A measurement: the far corner and its query, the answer, and the cursor put back where the
// answer said it was, in the terminal's own numbers. Of two reports after the query either may
// be the answer (a late one to an earlier query can come first).
TEST(Measurement, PutsTheCursorBackWhereItWasReported) {
  const auto judge = [](std::string_view back) -> std::string {
    OutputChecker checker(true);
    checker.Terminal().Resize(80, 24);
    checker.SizeRead(0, 0);
    try {
      checker.Take("\x1b[1;1H");
      checker.Reported(Cell{0, 0});  // before the query: no answer to it
      checker.Take("\x1b[6n");
      checker.Reported(Cell{4, 9});
      checker.Reported(Cell{6, 2});
      checker.Take("\x1b[9999;9999H\x1b[6n");
      checker.Reported(Cell{23, 79});
      checker.Take(back);
      checker.CheckComplete(false);
    } catch (const fuzz::Broken& broken) {
      return broken.what();
    }
    return "";
  };
  EXPECT_EQ(judge("\x1b[5;10H"), "");
  EXPECT_EQ(judge("\x1b[7;3H"), "");
  EXPECT_EQ(judge("\x1b[1;1H"), "a measurement puts the cursor back where it was reported");
  EXPECT_EQ(judge("x"), "a measurement puts the cursor back at once");
}

// The cursor a truthful report gives: a character in the last column leaves a wrap pending,
// which the next character takes, and the bottom row never scrolls off.
TEST(TrueCursor, MovesAsATerminalWithAutomaticWrapping) {
  TrueCursor cursor;
  cursor.Resize(3, 2);
  cursor.Place({0, 1});
  cursor.Character();
  cursor.Character();
  EXPECT_EQ(cursor.Where(), (Cell{0, 2})) << "the wrap is pending in the last column";
  cursor.Backspace();
  EXPECT_EQ(cursor.Where(), (Cell{0, 2})) << "a backspace ends the pending wrap, not the column";
  cursor.Character();
  cursor.Character();
  EXPECT_EQ(cursor.Where(), (Cell{1, 1})) << "the next character goes to the next row";
  cursor.Index();
  EXPECT_EQ(cursor.Where(), (Cell{1, 1})) << "the bottom row stays the bottom row";
  cursor.CarriageReturn();
  cursor.Position(9, 9);
  EXPECT_EQ(cursor.Where(), (Cell{1, 2})) << "a position past the window is clamped to it";
}

}  // namespace
