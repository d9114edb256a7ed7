// SPDX-License-Identifier: MIT
#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "win32/keys.h"

namespace {

using console::Glyph;
using console::Key;
using console::KeyCode;
using console::win32::TranslateKey;

// A code page of single bytes, against one that mixes characters of one and two bytes; the same
// UTF-16 input must give different bytes in each.
constexpr UINT kWestern = 1252;
constexpr UINT kJapanese = 932;

struct KeyCase {
  const char* what;
  WORD virtual_key;
  wchar_t character;
  // An empty optional means that the event must give no key at all.
  std::optional<Key> key;
  // Last and with a default, so that only the rows for another code page need to name one.
  UINT code_page = kWestern;
};

// The braces zero the rest of the record, the control key state included. Ctrl-D and Ctrl-Z are
// therefore recognised without a Ctrl flag being set, as are the events with no key code, which
// have only their character to go by.
KEY_EVENT_RECORD Press(WORD virtual_key, wchar_t character) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = TRUE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.UnicodeChar = character;
  return event;
}

Key Code(KeyCode code) { return Key{code, {}}; }
Key Char(std::string_view bytes, int width = 1) {
  return Key{KeyCode::Char, Glyph::FromBytes(bytes, width)};
}

// Shows a failing case by its description; without this overload GoogleTest would print the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class Translate : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Translate, KeyDown) {
  const KeyCase& c = GetParam();
  // The caller owns this state and passes the same variable to successive calls, with 0 meaning
  // that no half is waiting.
  wchar_t high_surrogate = 0;
  EXPECT_EQ(TranslateKey(Press(c.virtual_key, c.character), c.code_page, high_surrogate), c.key);
  // A single event that is not a high surrogate must leave nothing behind, not even the lone low
  // surrogate; a leftover could be joined to the next key.
  EXPECT_EQ(high_surrogate, 0);
}

// The events as Windows and wine's console deliver them: wine gives Escape no character, and
// the forms of Home and End it does not know arrive with neither key code nor character. The
// characters come as UTF-16 and reach the device in the ANSI code page, whatever the console's
// input code page (437 by default, where "é" is 0x82).
INSTANTIATE_TEST_SUITE_P(
    Events, Translate,
    ::testing::Values(
        KeyCase{"letter", 'A', L'a', Char("a")}, KeyCase{"space", VK_SPACE, L' ', Char(" ")},
        KeyCase{"e acute in 1252", 0, L'\u00e9', Char("\xe9")},
        KeyCase{"u diaeresis in 1252", 0, L'\u00fc', Char("\xfc")},
        KeyCase{"euro sign in 1252", 0, L'\u20ac', Char("\x80")},
        // No best fit: 1252 would give "A" for it.
        KeyCase{"A macron has no form in 1252", 0, L'\u0100', std::nullopt},
        KeyCase{"ideograph has no form in 1252", 0, L'\u6f22', std::nullopt},
        KeyCase{"ideograph in 932 takes two cells", 0, L'\u6f22', Char("\x8a\xbf", 2), kJapanese},
        KeyCase{"halfwidth katakana in 932 takes one", 0, L'\uff71', Char("\xb1"), kJapanese},
        KeyCase{"e acute in UTF-8", 0, L'\u00e9', Char("\xc3\xa9"), CP_UTF8},
        KeyCase{"ideograph in UTF-8 takes two cells", 0, L'\u6f22', Char("\xe6\xbc\xa2", 2),
                CP_UTF8},
        KeyCase{"Hangul in UTF-8 takes two cells", 0, L'\uac00', Char("\xea\xb0\x80", 2), CP_UTF8},
        KeyCase{"fullwidth letter in UTF-8 takes two cells", 0, L'\uff21', Char("\xef\xbc\xa1", 2),
                CP_UTF8},
        KeyCase{"combining mark is not taken", 0, L'\u0301', std::nullopt, CP_UTF8},
        KeyCase{"zero-width space is not taken", 0, L'\u200b', std::nullopt, CP_UTF8},
        KeyCase{"C1 control is not taken", 0, L'\u0085', std::nullopt, CP_UTF8},
        KeyCase{"lone low surrogate is not taken", 0, L'\xde00', std::nullopt, CP_UTF8},
        KeyCase{"Enter", VK_RETURN, L'\r', Code(KeyCode::Enter)},
        KeyCase{"Backspace", VK_BACK, 0x08, Code(KeyCode::Backspace)},
        KeyCase{"Ctrl-H", 'H', 0x08, Code(KeyCode::Backspace)},
        KeyCase{"Delete", VK_DELETE, 0, Code(KeyCode::Delete)},
        KeyCase{"Escape on Windows", VK_ESCAPE, 0x1B, Code(KeyCode::Escape)},
        KeyCase{"Escape under wine", VK_ESCAPE, 0, Code(KeyCode::Escape)},
        KeyCase{"Left", VK_LEFT, 0, Code(KeyCode::Left)},
        KeyCase{"Right", VK_RIGHT, 0, Code(KeyCode::Right)},
        KeyCase{"Home", VK_HOME, 0, Code(KeyCode::Home)},
        KeyCase{"End", VK_END, 0, Code(KeyCode::End)},
        KeyCase{"Ctrl-D", 'D', 0x04, Code(KeyCode::EndOfInput)},
        KeyCase{"Ctrl-Z", 'Z', 0x1A, Code(KeyCode::EndOfInput)},
        KeyCase{"Tab is not echoed", VK_TAB, L'\t', std::nullopt},
        KeyCase{"Ctrl-G is not echoed", 'G', 0x07, std::nullopt},
        KeyCase{"DEL character is not echoed", 0, 0x7F, std::nullopt},
        KeyCase{"Shift alone", VK_SHIFT, 0, std::nullopt}, KeyCase{"F1", VK_F1, 0, std::nullopt},
        KeyCase{"unknown sequence", 0, 0, std::nullopt}));

TEST(Translate, KeyUpIsNothing) {
  // The same event gives "a" when the key goes down, so bKeyDown alone decides here. Without that
  // check each key pressed and released would count twice.
  KEY_EVENT_RECORD event = Press('A', L'a');
  event.bKeyDown = FALSE;
  wchar_t high_surrogate = 0;
  EXPECT_EQ(TranslateKey(event, kWestern, high_surrogate), std::nullopt);
}

// U+1F600 comes as the events of its two halves, D83D and DE00.
struct PairCase {
  const char* what;
  UINT code_page;
  // What the second half must give; the first gives nothing in either code page.
  std::optional<Key> key;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class SurrogatePair : public ::testing::TestWithParam<PairCase> {};

TEST_P(SurrogatePair, IsOneCharacter) {
  const PairCase& c = GetParam();
  wchar_t high_surrogate = 0;
  // The first half cannot be converted alone, so it is kept in high_surrogate. For U+1F600 the
  // offset 0xF600 splits into 0x3D and 0x200, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 +
  // 0x200 = 0xDE00.
  EXPECT_EQ(TranslateKey(Press(0, L'\xd83d'), c.code_page, high_surrogate), std::nullopt);
  EXPECT_EQ(TranslateKey(Press(0, L'\xde00'), c.code_page, high_surrogate), c.key);
  // This must hold for 1252 too, where the pair has no form: a character that is dropped still has
  // to clear the stored half.
  EXPECT_EQ(TranslateKey(Press(0, L'x'), c.code_page, high_surrogate), Char("x"))
      << "the pair is over";
}

// In 1252 the pair gives no key, rather than a substitute character or one for each half.
INSTANTIATE_TEST_SUITE_P(
    Emoji, SurrogatePair,
    ::testing::Values(PairCase{"in UTF-8, two cells wide", CP_UTF8, Char("\xf0\x9f\x98\x80", 2)},
                      PairCase{"without a form in 1252", kWestern, std::nullopt}));

TEST(SurrogatePair, HalfOfOneFollowedByAnotherKeyIsDropped) {
  wchar_t high_surrogate = 0;
  EXPECT_EQ(TranslateKey(Press(0, L'\xd83d'), CP_UTF8, high_surrogate), std::nullopt);
  // The 'a' comes through and also discards the waiting half.
  EXPECT_EQ(TranslateKey(Press(0, L'a'), CP_UTF8, high_surrogate), Char("a"));
  // Were 0xD83D still held, this would complete an emoji across the key typed in between. With
  // nothing to join, the low half is dropped.
  EXPECT_EQ(TranslateKey(Press(0, L'\xde00'), CP_UTF8, high_surrogate), std::nullopt);
}

}  // namespace
