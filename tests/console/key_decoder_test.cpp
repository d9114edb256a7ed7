// SPDX-License-Identifier: MIT
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/key_decoder.h"

namespace console {

// Readable failure messages for the events.
void PrintTo(const Key& key, std::ostream* os) {
  *os << "Key(" << static_cast<int>(key.code);
  // Where char is signed, a byte such as 0xE9 is negative and would print as 0xffffffe9 without
  // the mask. Going back to std::dec keeps later numbers on the same stream decimal.
  for (const char c : key.glyph.View())
    *os << " 0x" << std::hex << (static_cast<unsigned>(c) & 0xFFu) << std::dec;
  *os << ")";
}
// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print.
void PrintTo(const CursorReport& report, std::ostream* os) {
  *os << "CursorReport(" << report.row << ", " << report.column << ")";
}

}  // namespace console

namespace {

using namespace std::chrono_literals;
using console::CursorReport;
using console::Glyph;
using console::Key;
using console::KeyCode;
using console::KeyDecoder;

Key K(KeyCode code) { return Key{code, {}}; }
// No width is passed here, so a key expected to fill two cells has to be spelled out, as the cell
// width test does.
Key C(std::string_view bytes) { return Key{KeyCode::Char, Glyph::FromBytes(bytes)}; }

// Takes keys until Next() has none left, so a second call on the same decoder shows just what was
// decoded since the first.
std::vector<Key> Drain(KeyDecoder& decoder) {
  std::vector<Key> keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Feeds the bytes as the terminal sends them, then lets the Escape time-out pass.
std::vector<Key> Decode(std::string_view bytes, KeyDecoder::Options options = {}) {
  KeyDecoder decoder(options);
  decoder.Feed(bytes);
  // Exactly the time-out passes, not more, so a wait that reaches its limit must already count as
  // over.
  decoder.Elapse(options.escape_timeout);
  return Drain(decoder);
}

struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, so that a case can hold a NUL byte; such a case must
  // give its length, as OtherControlsDropped does with 6.
  std::string bytes;
  std::vector<Key> events;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesTheKeys) { EXPECT_EQ(Decode(GetParam().bytes), GetParam().events); }

// Some literals are split because a hex escape takes every hex digit after it: "\x1b" joined to
// "bx" would no longer be Escape and 'b'. Up and Down are decoded but give no key, so four arrows
// yield two. A broken UTF-8 sequence loses only its own bytes: in "\xc3x" the 'x' survives. The
// overlong E0 83 A9 carries 3 * 64 + 0x29 = 0xE9, and is dropped although U+00E9 itself would be
// taken.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Decoding,
    ::testing::Values(
        DecodeCase{"Printable", "a Z~", {C("a"), C(" "), C("Z"), C("~")}},
        DecodeCase{"EnterAsCrOrLf", "\r\n", {K(KeyCode::Enter), K(KeyCode::Enter)}},
        DecodeCase{
            "BackspaceAsDelOrBs", "\x7f\x08", {K(KeyCode::Backspace), K(KeyCode::Backspace)}},
        DecodeCase{"CtrlD", "\x04", {K(KeyCode::EndOfInput)}},
        DecodeCase{"OtherControlsDropped", std::string("\x01\x02\x07\x0b\x1f\0", 6), {}},
        DecodeCase{"CsiArrows", "\x1b[C\x1b[D\x1b[A\x1b[B", {K(KeyCode::Right), K(KeyCode::Left)}},
        DecodeCase{"Ss3Arrows", "\x1bOC\x1bOD", {K(KeyCode::Right), K(KeyCode::Left)}},
        DecodeCase{"HomeEndForms",
                   "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
                   {K(KeyCode::Home), K(KeyCode::End), K(KeyCode::Home), K(KeyCode::End),
                    K(KeyCode::Home), K(KeyCode::End), K(KeyCode::Home), K(KeyCode::End)}},
        DecodeCase{"ModifiedKeysKeepTheirMeaning",
                   "\x1b[1;5C\x1b[1;2H",
                   {K(KeyCode::Right), K(KeyCode::Home)}},
        DecodeCase{"Delete", "\x1b[3~", {K(KeyCode::Delete)}},
        DecodeCase{
            "UnknownSequencesDropped", "\x1b[99~\x1b[15;2~\x1b[200~x\x1b[201~\x1bOP", {C("x")}},
        DecodeCase{"CursorReportIsNoKey", "\x1b[12;40R", {}},
        DecodeCase{"KeysAroundAReportSurvive", "ab\x1b[3;1Rc", {C("a"), C("b"), C("c")}},
        DecodeCase{"LoneEscape", "\x1b", {K(KeyCode::Escape)}},
        DecodeCase{"DoubleEscape", "\x1b\x1b", {K(KeyCode::Escape), K(KeyCode::Escape)}},
        DecodeCase{"EscapeThenArrow", "\x1b\x1b[D", {K(KeyCode::Escape), K(KeyCode::Left)}},
        DecodeCase{"AltLetterDropped",
                   "\x1b"
                   "bx",
                   {C("x")}},
        DecodeCase{"Utf8TwoThreeFour",
                   "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80",
                   {C("\xc3\xa9"), C("\xe2\x82\xac"), C("\xf0\x9f\x98\x80")}},
        DecodeCase{"Utf8BrokenDropped", "\xc3x\x80\xff\xe2\x82y", {C("x"), C("y")}},
        DecodeCase{
            "Utf8OverlongAndSurrogateDropped", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80z", {C("z")}},
        // Overlong forms of characters that would be taken in their shortest form: U+00E9 in
        // three bytes, U+20AC in four.
        DecodeCase{"Utf8OverlongLettersDropped", "\xe0\x83\xa9\xf0\x82\x82\xacz", {C("z")}},
        DecodeCase{"Utf8C1ControlsDropped",
                   "\xc2\x9b"
                   "1m",
                   {C("1"), C("m")}}),
    [](const ::testing::TestParamInfo<DecodeCase>& param) {
      // GoogleTest allows only letters, digits and underscores in these names, and they must be
      // unique within the suite.
      return std::string(param.param.name);
    });

TEST(KeyDecoder, CursorReportIsHandedOutOnceApartFromTheKeys) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.TakeCursorReport(), std::nullopt);
  // Both reports arrive before either is taken, so the second replaces the first, while the keys
  // around them stay queued in order.
  decoder.Feed("a\x1b[3;1Rb\x1b[12;40R");
  EXPECT_EQ(decoder.TakeCursorReport(), (CursorReport{12, 40})) << "the latest report";
  EXPECT_EQ(decoder.TakeCursorReport(), std::nullopt);
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{C("a"), C("b")}));
}

// What a user does: Escape, then a key well after it. The default time-out must have passed by
// then, so the key is not taken as the rest of an Alt combination.
TEST(KeyDecoder, DefaultTimeOutMakesAnEscapeTypedAloneTheEscapeKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  // This bounds the default: were it longer than 150 ms, the 'x' would join the Escape and both
  // would vanish, as in AltLetterDropped.
  decoder.Elapse(150ms);
  decoder.Feed("x");
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{K(KeyCode::Escape), C("x")}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_EQ(Drain(decoder), std::vector<Key>{});
  // A pending Escape gives no key yet, but TimeLeft() has a value, which tells a reader that it
  // must not wait without limit.
  ASSERT_TRUE(decoder.TimeLeft().has_value());
  decoder.Elapse(10ms);
  decoder.Feed("[");
  decoder.Elapse(10ms);
  // One read ends the arrow sequence and starts a two-byte character, so the decoder has to carry
  // either kind of unfinished input over to the next Feed().
  decoder.Feed("D\xc3");
  decoder.Feed("\xa9");
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{K(KeyCode::Left), C("\xc3\xa9")}));
  EXPECT_FALSE(decoder.TimeLeft().has_value());
}

// Each read starts the wait anew: the time that passed before a time-out resolved an earlier
// Escape does not count against a sequence whose bytes come in two reads.
TEST(KeyDecoder, SequenceSplitAcrossReadsAfterATimeOutIsOneKey) {
  KeyDecoder decoder(KeyDecoder::Options{.escape_timeout = 50ms});
  decoder.Feed("\x1b");
  decoder.Elapse(50ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{K(KeyCode::Escape)});
  decoder.Feed("\x1b");
  // The full 50 ms again. If the earlier 50 ms still counted, the next 10 ms would turn this
  // Escape into a key and leave "[D" as text.
  EXPECT_EQ(decoder.TimeLeft(), 50ms);
  decoder.Elapse(10ms);
  decoder.Feed("[");
  decoder.Elapse(10ms);
  decoder.Feed("D");
  EXPECT_EQ(Drain(decoder), std::vector<Key>{K(KeyCode::Left)});
}

TEST(KeyDecoder, EscapeWaitsForItsTimeOutThenStandsAlone) {
  KeyDecoder decoder(KeyDecoder::Options{.escape_timeout = 50ms});
  decoder.Feed("\x1b");
  decoder.Elapse(30ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{});
  // Without new bytes the waits add up: 50 - 30 leaves 20 ms, and the next 20 ms end it.
  EXPECT_EQ(decoder.TimeLeft(), 20ms);
  decoder.Elapse(20ms);
  EXPECT_EQ(Drain(decoder), std::vector<Key>{K(KeyCode::Escape)});
  // Text typed after the time-out is text, not the tail of a sequence.
  decoder.Feed("[D");
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{C("["), C("D")}));
}

TEST(KeyDecoder, TimedOutSequenceStartIsEscapeThenText) {
  // The bytes held back are not lost: the Escape becomes a key and the '[' is decoded afresh as
  // text.
  EXPECT_EQ(Decode("\x1b["), (std::vector<Key>{K(KeyCode::Escape), C("[")}));
  EXPECT_EQ(Decode("\xe2\x82"), std::vector<Key>{});  // half a character is nothing
}

TEST(KeyDecoder, RunawaySequenceIsDroppedAndMemoryStaysBounded) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(10000, '1'));
  decoder.Feed("~x");  // '~' ends the sequence
  // None of the digits may come out as text, and the 'x' shows that decoding is back to normal
  // after the final byte.
  EXPECT_EQ(Drain(decoder), std::vector<Key>{C("x")});
}

TEST(KeyDecoder, PauseEndsARunawaySequenceThatNeverGotItsFinalByte) {
  KeyDecoder decoder(KeyDecoder::Options{.escape_timeout = 50ms});
  decoder.Feed("\x1b[" + std::string(100, '1'));
  EXPECT_EQ(decoder.TimeLeft(), 50ms) << "a reader must wait for the pause, not for ever";
  decoder.Elapse(50ms);
  // Unlike the short start "\x1b[", which becomes Escape and text, an overlong sequence leaves no
  // key at all when its time runs out.
  EXPECT_FALSE(decoder.TimeLeft().has_value());
  decoder.Feed("hi");  // 'h' would end the sequence, were it still going
  EXPECT_EQ(Drain(decoder), (std::vector<Key>{C("h"), C("i")}));
}

TEST(KeyDecoder, QueueOfUntakenKeysIsBounded) {
  KeyDecoder decoder;
  decoder.Feed(std::string(KeyDecoder::kMaxKeys + 100, 'a'));
  EXPECT_EQ(Drain(decoder).size(), KeyDecoder::kMaxKeys);
}

TEST(KeyDecoder, EightBitSetTakesHighBytesAsCharacters) {
  const KeyDecoder::Options latin1{.encoding = KeyDecoder::Encoding::SingleByte};
  // As UTF-8 these three bytes would be one character. Here 0xE9 and 0xA0 are each a character,
  // and 0x9B is dropped as a C1 control.
  EXPECT_EQ(Decode("\xe9\xa0\x9b"
                   "a",
                   latin1),
            (std::vector<Key>{C("\xe9"), C("\xa0"), C("a")}));
}

TEST(KeyDecoder, CharactersTakeTheWidthOfTheCellTestAndThoseOfNoWidthAreDropped) {
  // Wide from U+1100 on, combining from U+0300 to U+036F, unprintable at U+FFFF.
  const KeyDecoder::Options widths{.cell_width = [](char32_t code) {
    // This test has to come first, since 0xFFFF would otherwise fall through to the last line and
    // count as two cells wide.
    if (code == 0xFFFF) return -1;
    if (code >= 0x300 && code < 0x370) return 0;
    return code < 0x1100 ? 1 : 2;
  }};
  // U+00E9 takes one cell and U+4E2D two. U+0301 has width 0 and U+FFFF has -1, so both are
  // dropped, and the 'e' before the combining accent stays a plain 'e'.
  EXPECT_EQ(
      Decode("\xc3\xa9\xe4\xb8\xad"
             "e\xcc\x81\xef\xbf\xbf"
             "a",
             widths),
      (std::vector<Key>{C("\xc3\xa9"), Key{KeyCode::Char, Glyph::FromBytes("\xe4\xb8\xad", 2)},
                        C("e"), C("a")}));
}

}  // namespace
