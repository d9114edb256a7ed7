// SPDX-License-Identifier: MIT
#include <string>

#include <gtest/gtest.h>

#include "posix/stream.h"
#include "support/fake_sys.h"

namespace {

using console::posix::StreamConsole;
using console::testing::FakeSys;

TEST(StreamConsole, WritesEverythingThroughShortWrites) {
  FakeSys sys;
  StreamConsole stream(0, 1, sys);
  // A std::error_code converts to false when it holds no error, so ASSERT_FALSE here means that
  // the call succeeded.
  ASSERT_FALSE(stream.Write(" 2.000000000E+02"));
  ASSERT_FALSE(stream.WriteLineEnd());
  EXPECT_EQ(sys.output, " 2.000000000E+02\n");
}

TEST(StreamConsole, FailedWriteIsReported) {
  FakeSys sys;
  sys.write_error = EPIPE;
  StreamConsole stream(0, 1, sys);
  // The comparison covers the category as well as the number, so the errno value has to come back
  // in generic_category.
  EXPECT_EQ(stream.Write("x"), std::error_code(EPIPE, std::generic_category()));
}

TEST(StreamConsole, InterruptedWriteIsMadeAgain) {
  FakeSys sys;
  sys.write_interruptions = 1;
  StreamConsole stream(0, 1, sys);
  EXPECT_FALSE(stream.Write("x"));
  // The retry must neither lose the byte nor write it twice.
  EXPECT_EQ(sys.output, "x");
}

TEST(StreamConsole, WriteThatTakesNothingIsAnErrorAfterAFewTries) {
  FakeSys sys;
  sys.write_takes_nothing = true;
  StreamConsole stream(0, 1, sys);
  EXPECT_EQ(stream.Write("x"), std::make_error_code(std::errc::io_error));
  // One first try and three more, with a pause between tries but none after the last.
  EXPECT_EQ(sys.writes, 4);
  EXPECT_EQ(sys.pauses, 3) << "a pause before each try again, no busy loop";
}

struct ReadCase {
  const char* name;
  // Each string is a chunk of input, and an empty deque is the end of input at once.
  std::deque<std::string> input;
  bool seekable;
  std::string line;
};

class StreamRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StreamRead, ReadsOneLine) {
  FakeSys sys;
  sys.input = GetParam().input;
  sys.seekable = GetParam().seekable;
  StreamConsole stream(0, 1, sys);
  std::string line;
  // End of input is no error: whatever came before it is the line, even if that is nothing. The
  // newline itself is not stored.
  ASSERT_FALSE(stream.ReadLine(line));
  EXPECT_EQ(line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Inputs, StreamRead,
                         ::testing::Values(ReadCase{"EmptyLine", {"\n"}, false, ""},
                                           ReadCase{"EndOfInputAtOnce", {}, false, ""},
                                           ReadCase{"EndOfInputMidLine", {"abc"}, false, "abc"},
                                           ReadCase{"LineInPieces", {"ab", "c\nd"}, false, "abc"},
                                           ReadCase{"FromAFile", {"abc\nrest\n"}, true, "abc"}),
                         [](const ::testing::TestParamInfo<ReadCase>& param) {
                           return std::string(param.param.name);
                         });

TEST(StreamConsole, PipeIsReadAByteAtATimeSoTheRestStaysForTheNextReader) {
  FakeSys sys;
  sys.input = {"ab\nrest"};
  StreamConsole stream(0, 1, sys);
  std::string line;
  ASSERT_FALSE(stream.ReadLine(line));
  // Bytes taken from a pipe cannot be put back, so reading must stop right at the newline.
  EXPECT_EQ(sys.input.front(), "rest");
}

TEST(StreamConsole, FileOffsetIsPutBackJustAfterTheLine) {
  FakeSys sys;
  sys.seekable = true;
  sys.input = {"abc\nrest\n"};
  StreamConsole stream(0, 1, sys);
  std::string line;
  ASSERT_FALSE(stream.ReadLine(line));
  ASSERT_EQ(sys.seek_calls.size(), 2u);  // the probe, then the step back
  // The 9 bytes are read ahead, and "abc\n" uses 4 of them, so the offset goes back by 5.
  EXPECT_EQ(sys.seek_calls.back(), (std::pair<off_t, int>{-5, SEEK_CUR}));
}

TEST(StreamConsole, VeryLongLineIsReadToItsEndButKeptBounded) {
  FakeSys sys;
  sys.seekable = true;
  sys.input = {std::string(3 * console::kMaxLineLength, 'x') + "\n"};
  StreamConsole stream(0, 1, sys);
  std::string line;
  ASSERT_FALSE(stream.ReadLine(line));
  EXPECT_EQ(line.size(), console::kMaxLineLength);
  // The excess is read and discarded; left in the input, it would pass for the next line.
  EXPECT_TRUE(sys.input.empty());
}

TEST(StreamConsole, FailedReadIsReported) {
  FakeSys sys;
  sys.read_error = EISDIR;
  StreamConsole stream(0, 1, sys);
  std::string line;
  // A failed read must not look like the end of input, which would return success with an empty
  // line.
  EXPECT_EQ(stream.ReadLine(line), std::error_code(EISDIR, std::generic_category()));
}

}  // namespace
