// SPDX-License-Identifier: MIT
#include <windows.h>

#include <optional>

#include <gtest/gtest.h>

#include "win32/keys.h"

namespace {

using console::Glyph;
using console::Key;
using console::KeyCode;
using console::win32::TranslateKey;

struct KeyCase {
  const char* what;
  WORD virtual_key;
  unsigned char character;
  std::optional<Key> key;
};

KEY_EVENT_RECORD Press(WORD virtual_key, unsigned char character) {
  KEY_EVENT_RECORD event{};
  event.bKeyDown = TRUE;
  event.wRepeatCount = 1;
  event.wVirtualKeyCode = virtual_key;
  event.uChar.AsciiChar = static_cast<CHAR>(character);
  return event;
}

Key Code(KeyCode code) { return Key{code, {}}; }
Key Char(char c) { return Key{KeyCode::Char, Glyph(c)}; }

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

class Translate : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Translate, KeyDown) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateKey(Press(c.virtual_key, c.character)), c.key);
}

// The events as Windows and wine's console deliver them: wine gives Escape no character, and
// the forms of Home and End it does not know arrive with neither key code nor character.
INSTANTIATE_TEST_SUITE_P(
    Events, Translate,
    ::testing::Values(KeyCase{"letter", 'A', 'a', Char('a')},
                      KeyCase{"space", VK_SPACE, ' ', Char(' ')},
                      KeyCase{"ANSI letter", 0, 0xE9, Char('\xe9')},
                      KeyCase{"Enter", VK_RETURN, '\r', Code(KeyCode::Enter)},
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
                      KeyCase{"Tab is not echoed", VK_TAB, '\t', std::nullopt},
                      KeyCase{"Ctrl-G is not echoed", 'G', 0x07, std::nullopt},
                      KeyCase{"DEL character is not echoed", 0, 0x7F, std::nullopt},
                      KeyCase{"Shift alone", VK_SHIFT, 0, std::nullopt},
                      KeyCase{"F1", VK_F1, 0, std::nullopt},
                      KeyCase{"unknown sequence", 0, 0, std::nullopt}));

TEST(Translate, KeyUpIsNothing) {
  KEY_EVENT_RECORD event = Press('A', 'a');
  event.bKeyDown = FALSE;
  EXPECT_EQ(TranslateKey(event), std::nullopt);
}

}  // namespace
