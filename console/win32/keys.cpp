// SPDX-License-Identifier: MIT
#include "keys.h"

#include <string_view>

namespace console::win32 {
namespace {

constexpr wchar_t kCtrlD = 0x04;  // ends input, as on the POSIX terminal
constexpr wchar_t kCtrlH = 0x08;  // the console's other Backspace
constexpr wchar_t kCtrlZ = 0x1A;  // ends input on Windows consoles
constexpr wchar_t kDel = 0x7F;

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

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Hangul is shown two cells wide, but its type flags say nothing of width.
bool IsHangul(wchar_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0xAC00 && c <= 0xD7A3);
}

// The cells a character of the Basic Multilingual Plane takes: 0 for one that has no width (a
// combining mark carries "non-spacing" without being a letter, which a precomposed letter such
// as U+00E9 also carries; a zero-width space or joiner is a control).
int CellsOf(wchar_t c) {
  WORD kind = 0;
  WORD shape = 0;
  if (!::GetStringTypeW(CT_CTYPE1, &c, 1, &kind) || !::GetStringTypeW(CT_CTYPE3, &c, 1, &shape))
    return 0;
  if ((kind & C1_CNTRL) != 0) return 0;
  if ((shape & C3_NONSPACING) != 0 && (shape & C3_ALPHA) == 0) return 0;
  if ((shape & (C3_FULLWIDTH | C3_IDEOGRAPH)) != 0 || IsHangul(c)) return 2;
  const bool kana = (shape & (C3_HIRAGANA | C3_KATAKANA)) != 0;
  return kana && (shape & C3_HALFWIDTH) == 0 ? 2 : 1;
}

// The character in the code page, with the cells it takes there; none when the code page has no
// form of it. The conversion may not substitute a look-alike ("A" for U+0100) or the default
// character.
std::optional<Glyph> InCodePage(std::wstring_view character, UINT code_page) {
  // Beyond the Basic Multilingual Plane a keyboard gives emoji and ideographs: two cells wide.
  int cells = character.size() == 2 ? 2 : CellsOf(character.front());
  if (cells == 0) return std::nullopt;
  char bytes[4] = {};
  BOOL defaulted = FALSE;
  // UTF-8 takes no flags and reports no default character; a character it cannot hold is a
  // lone surrogate, which never gets here.
  const bool utf8 = code_page == CP_UTF8;
  const int size = ::WideCharToMultiByte(code_page, utf8 ? 0 : WC_NO_BEST_FIT_CHARS,
                                         character.data(), static_cast<int>(character.size()),
                                         bytes, sizeof bytes, nullptr, utf8 ? nullptr : &defaulted);
  if (size <= 0 || defaulted) return std::nullopt;
  CPINFO info{};
  // In a double-byte code page the console gives a character as many cells as it has bytes.
  if (::GetCPInfo(code_page, &info) && info.MaxCharSize == 2) cells = size;
  return Glyph::FromBytes({bytes, static_cast<std::size_t>(size)}, cells);
}

}  // namespace

std::optional<Key> TranslateKey(const KEY_EVENT_RECORD& event, UINT code_page,
                                wchar_t& high_surrogate) {
  if (!event.bKeyDown) return std::nullopt;
  // The key code decides first: Escape comes with no character under wine and with 0x1B on
  // Windows, and Enter's character depends on the console's input mode.
  if (const std::optional<KeyCode> code = FromVirtualKey(event.wVirtualKeyCode)) {
    high_surrogate = 0;
    return Key{*code, {}};
  }
  const wchar_t c = event.uChar.UnicodeChar;
  const wchar_t high = high_surrogate;
  high_surrogate = 0;
  if (c == kCtrlD || c == kCtrlZ) return Key{KeyCode::EndOfInput, {}};
  if (c == kCtrlH) return Key{KeyCode::Backspace, {}};
  // The C0 and C1 controls and DEL are never text.
  if (c < 0x20 || (c >= kDel && c < 0xA0)) return std::nullopt;
  if (IsHighSurrogate(c)) {
    high_surrogate = c;
    return std::nullopt;
  }
  if (IsLowSurrogate(c)) {
    if (high == 0) return std::nullopt;  // half a character
    const wchar_t pair[2] = {high, c};
    const std::optional<Glyph> glyph = InCodePage({pair, 2}, code_page);
    if (!glyph) return std::nullopt;
    return Key{KeyCode::Char, *glyph};
  }
  const std::optional<Glyph> glyph = InCodePage({&c, 1}, code_page);
  if (!glyph) return std::nullopt;
  return Key{KeyCode::Char, *glyph};
}

}  // namespace console::win32
