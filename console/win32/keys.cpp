// SPDX-License-Identifier: MIT
#include "keys.h"

namespace console::win32 {
namespace {

constexpr unsigned char kCtrlD = 0x04;  // ends input, as on the POSIX terminal
constexpr unsigned char kCtrlH = 0x08;  // the console's other Backspace
constexpr unsigned char kCtrlZ = 0x1A;  // ends input on Windows consoles
constexpr unsigned char kDel = 0x7F;

std::optional<KeyCode> FromVirtualKey(WORD key) {
  switch (key) {
    case VK_RETURN:
      return KeyCode::Enter;
    case VK_BACK:
      return KeyCode::Backspace;
    case VK_DELETE:
      return KeyCode::Delete;
    case VK_ESCAPE:
      return KeyCode::Escape;
    case VK_LEFT:
      return KeyCode::Left;
    case VK_RIGHT:
      return KeyCode::Right;
    case VK_HOME:
      return KeyCode::Home;
    case VK_END:
      return KeyCode::End;
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<Key> TranslateKey(const KEY_EVENT_RECORD& event) {
  if (!event.bKeyDown) return std::nullopt;
  // The key code decides first: Escape comes with no character under wine and with 0x1B on
  // Windows, and Enter's character depends on the console's input mode.
  if (const std::optional<KeyCode> code = FromVirtualKey(event.wVirtualKeyCode))
    return Key{*code, {}};
  const auto c = static_cast<unsigned char>(event.uChar.AsciiChar);
  if (c == kCtrlD || c == kCtrlZ) return Key{KeyCode::EndOfInput, {}};
  if (c == kCtrlH) return Key{KeyCode::Backspace, {}};
  if (c < 0x20 || c == kDel) return std::nullopt;
  return Key{KeyCode::Char, Glyph(static_cast<char>(c))};
}

}  // namespace console::win32
