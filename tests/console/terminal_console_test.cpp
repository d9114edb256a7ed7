// SPDX-License-Identifier: MIT
// The console on a POSIX terminal as the program binds it: the device on the VT screen, or plain
// text, over one Tty, on a scripted system layer.
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "posix/character_set.h"
#include "posix/terminal_console.h"
#include "support/case_name.h"
#include "support/fake_sys.h"

namespace {

using console::KeyDecoder;
using console::Operation;
using console::posix::TerminalConsole;
using console::posix::VtScreen;
using console::testing::FakeSys;

constexpr std::string_view kArea = " 2.000000000E+02";

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() { sys.answer_cursor = "\x1b[5;1R"; }
  TerminalConsole& Bind() {
    console.emplace(0, 1, sys, KeyDecoder::Options{}, VtScreen::Options{});
    EXPECT_FALSE(console->Bind());
    return *console;
  }
  // The run's line and its line end.
  void WriteArea() {
    ASSERT_FALSE(console->Write(kArea));
    ASSERT_FALSE(console->WriteLineEnd());
  }
  FakeSys sys;
  std::optional<TerminalConsole> console;
};

// What the user types after Enter is the next reader's: the shell's, once the program is done.
TEST_F(ConsoleTest, KeysTypedAfterEnterStayForTheNextReader) {
  TerminalConsole& c = Bind();
  WriteArea();
  sys.answer_cursor = "\x1b[6;1Rabc\recho TYPED\r";
  std::string line;
  ASSERT_FALSE(c.ReadLine(line));
  EXPECT_EQ(line, "abc");
  std::string left;
  for (const std::string& chunk : sys.input) left += chunk;
  EXPECT_EQ(left, "echo TYPED\r");
}

// A whole line typed before the program asked the terminal anything: the answer would come
// after the keys that follow the line, so the terminal is not asked, and gets plain text.
TEST_F(ConsoleTest, LineTypedAheadLeavesWhatFollowsIt) {
  sys.input = {"ab\recho TYPED\r"};
  TerminalConsole& c = Bind();
  WriteArea();
  std::string line;
  ASSERT_FALSE(c.ReadLine(line));
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(sys.output, std::string(kArea) + "\nab\n");
  std::string left;
  for (const std::string& chunk : sys.input) left += chunk;
  EXPECT_EQ(left, "echo TYPED\r");
}

struct ReadFailure {
  const char* name;
  bool foreground;
};

class FailingInput : public ::testing::TestWithParam<ReadFailure> {};

// Reads fail with EIO without a hang-up: a process outside the terminal's foreground group with
// SIGTTIN ignored, or a failing device. The line is still written, as plain text since no cursor
// report can be read (nor asked for, from the background: the shell would get the answer), and
// then the wait fails as a read error, with the user's modes back.
TEST_P(FailingInput, AreaLineIsWrittenAsPlainTextThenTheReadFails) {
  FakeSys sys;
  sys.answer_cursor = "\x1b[5;1R";
  sys.read_error = EIO;
  sys.foreground = GetParam().foreground;
  const termios user = sys.modes;
  TerminalConsole console(0, 1, sys, {}, {});
  ASSERT_FALSE(console.Bind());
  ASSERT_FALSE(console.Write(kArea));
  ASSERT_FALSE(console.WriteLineEnd());
  std::string line;
  EXPECT_EQ(console.ReadLine(line), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(console.FailedOperation().value_or(Operation::Read), Operation::Read);
  EXPECT_EQ(sys.output, std::string(kArea) + "\n");
  EXPECT_EQ(sys.modes.c_lflag, user.c_lflag);
  EXPECT_EQ(sys.modes.c_iflag, user.c_iflag);
}

INSTANTIATE_TEST_SUITE_P(Reads, FailingInput,
                         ::testing::Values(ReadFailure{"InTheForeground", true},
                                           ReadFailure{"FromTheBackground", false}),
                         support::CaseName<ReadFailure>);

// A read that fails while a write awaits the cursor report: the write goes on and succeeds, the
// answer still due is read before the user's modes come back (else the shell would get it as
// typed text), and the failure is the line read's, named as a read.
TEST_F(ConsoleTest, ReadFailingInAWritesQueryIsTheLineReadsFailure) {
  TerminalConsole& c = Bind();
  sys.failing_read = sys.reads + 2;  // the second byte of the answer
  ASSERT_FALSE(c.Write(kArea));
  EXPECT_TRUE(sys.output.ends_with(kArea));
  EXPECT_TRUE(sys.input.empty()) << "the answer was read, not left to the next reader";
  ASSERT_FALSE(c.WriteLineEnd());
  std::string line;
  EXPECT_EQ(c.ReadLine(line), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(c.FailedOperation().value_or(Operation::Read), Operation::Read);
}

// The echo failing while the line is read is a write error.
TEST_F(ConsoleTest, FailedEchoIsAWriteError) {
  TerminalConsole& c = Bind();
  WriteArea();
  sys.answer_cursor = "\x1b[6;1Rab";
  sys.write_error = ENOSPC;
  std::string line;
  EXPECT_EQ(c.ReadLine(line), std::error_code(ENOSPC, std::generic_category()));
  EXPECT_EQ(c.FailedOperation(), Operation::Write);
}

// The message that reports a failure starts on a row of its own, not after the keys typed.
TEST(PlainConsole, FailureMidRowEndsTheRowBeforeTheMessage) {
  FakeSys sys;
  VtScreen::Options plain;
  plain.query_cursor = false;
  TerminalConsole console(0, 1, sys, {}, plain);
  ASSERT_FALSE(console.Bind());
  ASSERT_FALSE(console.Write(kArea));
  ASSERT_FALSE(console.WriteLineEnd());
  sys.input = {"ab"};
  sys.failing_read = sys.reads + 3;  // after the two keys
  std::string line;
  EXPECT_EQ(console.ReadLine(line), std::error_code(EIO, std::generic_category()));
  EXPECT_EQ(sys.output, std::string(kArea) + "\nab\n");
}

// --- Plain text, on a terminal that interprets nothing --------------------------------------

struct PlainEdit {
  const char* name;
  std::string typed;
  std::string line;
  std::string shown;  // after the area line
};

class PlainEditing : public ::testing::TestWithParam<PlainEdit> {};

TEST_P(PlainEditing, ErasesWhatItTakesBackFromTheScreen) {
  FakeSys sys;
  sys.input = {GetParam().typed};
  KeyDecoder::Options keys;
  keys.cell_width = [](char32_t code) { return code >= 0x1100 ? 2 : 1; };
  VtScreen::Options plain;
  plain.query_cursor = false;
  TerminalConsole console(0, 1, sys, keys, plain);
  ASSERT_FALSE(console.Bind());
  ASSERT_FALSE(console.Write(kArea));
  ASSERT_FALSE(console.WriteLineEnd());
  std::string line;
  ASSERT_FALSE(console.ReadLine(line));
  EXPECT_EQ(line, GetParam().line);
  EXPECT_EQ(sys.output, std::string(kArea) + "\n" + GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Plain, PlainEditing,
    ::testing::Values(
        PlainEdit{"WideCharacter", "a\xe6\xbc\xa2\x7f\r", "a", "a\xe6\xbc\xa2\b\b  \b\b\n"},
        // Escape pressed twice, then the input ends: each clears the screen and the line.
        PlainEdit{"Escape", "ab\x1b\x1b", "", "ab\b \b\b \b"}),
    support::CaseName<PlainEdit>);

// --- The user's character set ----------------------------------------------------------------

struct CodesetCase {
  const char* name;
  const char* codeset;
  KeyDecoder::Encoding encoding;
};

class Codeset : public ::testing::TestWithParam<CodesetCase> {};

// A Latin-1 locale's "ä" is the one byte 0xE4, not the start of a UTF-8 sequence.
TEST_P(Codeset, DecidesHowKeysAreDecoded) {
  EXPECT_EQ(console::posix::EncodingOf(GetParam().codeset), GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Codeset,
    ::testing::Values(CodesetCase{"Latin1", "ISO-8859-1", KeyDecoder::Encoding::SingleByte},
                      CodesetCase{"Latin9", "ISO-8859-15", KeyDecoder::Encoding::SingleByte},
                      CodesetCase{"Cyrillic", "KOI8-R", KeyDecoder::Encoding::SingleByte},
                      CodesetCase{"Windows", "CP1252", KeyDecoder::Encoding::SingleByte},
                      CodesetCase{"Utf8", "UTF-8", KeyDecoder::Encoding::Utf8},
                      // Plain C: terminals send UTF-8 all the same.
                      CodesetCase{"Ascii", "ANSI_X3.4-1968", KeyDecoder::Encoding::Utf8}),
    support::CaseName<CodesetCase>);

}  // namespace
