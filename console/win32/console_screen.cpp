// SPDX-License-Identifier: MIT
#include "console_screen.h"

#include <atomic>
#include <string>
#include <vector>

#include "keys.h"

namespace console::win32 {
namespace {

// What to put back if the process ends between BeginIo and EndIo: the code page (0: none),
// and the input mode of the handle kept with it (none: nothing to put back).
std::atomic<UINT> code_page_to_restore{0};
std::atomic<HANDLE> input_to_restore{nullptr};
std::atomic<DWORD> input_mode_to_restore{0};

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

std::error_code Check(BOOL ok) { return ok ? std::error_code{} : LastError(); }

COORD ToCoord(Coord cell) { return {static_cast<SHORT>(cell.x), static_cast<SHORT>(cell.y)}; }

// Wine's console keeps one cell for each character, a wide one too, where the Windows console
// gives a wide character two (in a double-byte code page, one for each of its bytes). Wine says
// it is there by an export of its own.
bool KeepsOneCellPerCharacter() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

ConsoleScreen::ConsoleScreen(HANDLE input, HANDLE output)
    : input_(input), output_(output), one_cell_per_character_(KeepsOneCellPerCharacter()) {}

std::error_code ConsoleScreen::BeginIo() {
  // A resize reaches the key wait as a buffer-size event only with window input on.
  DWORD mode = 0;
  if (::GetConsoleMode(input_, &mode) && (mode & ENABLE_WINDOW_INPUT) == 0 &&
      ::SetConsoleMode(input_, mode | ENABLE_WINDOW_INPUT)) {
    previous_input_mode_ = mode;
    input_mode_to_restore.store(mode);
    input_to_restore.store(input_);
  }
  const UINT current = ::GetConsoleOutputCP();
  if (current == 0) return LastError();
  const UINT ansi = ::GetACP();
  if (current == ansi) return {};
  if (!::SetConsoleOutputCP(ansi)) return LastError();
  previous_code_page_ = current;
  code_page_to_restore.store(current);
  return {};
}

std::error_code ConsoleScreen::EndIo() {
  if (previous_input_mode_) {
    input_to_restore.store(nullptr);
    ::SetConsoleMode(input_, *previous_input_mode_);
    previous_input_mode_.reset();
  }
  if (previous_code_page_ == 0) return {};
  const UINT previous = previous_code_page_;
  previous_code_page_ = 0;
  code_page_to_restore.store(0);
  return Check(::SetConsoleOutputCP(previous));
}

std::error_code ConsoleScreen::GetInfo(ScreenInfo& info) {
  CONSOLE_SCREEN_BUFFER_INFO buffer{};
  if (!::GetConsoleScreenBufferInfo(output_, &buffer)) return LastError();
  info.window = {buffer.srWindow.Left, buffer.srWindow.Top, buffer.srWindow.Right,
                 buffer.srWindow.Bottom};
  info.cursor = {buffer.dwCursorPosition.X, buffer.dwCursorPosition.Y};
  info.attribute = buffer.wAttributes;
  return {};
}

std::error_code ConsoleScreen::PutGlyph(Coord cell, Glyph glyph, Attribute attribute) {
  const std::string_view bytes = glyph.View();
  DWORD written = 0;
  if (!::WriteConsoleOutputCharacterA(output_, bytes.data(), static_cast<DWORD>(bytes.size()),
                                      ToCoord(cell), &written)) {
    return LastError();
  }
  // Such a console puts a wide character in one cell and leaves the next as it was; its
  // terminal then shows that cell's old character beside the new one. A zero-width space there
  // takes no column, so the terminal's columns stay the cells the line is laid out in.
  if (glyph.Width() == 2 && one_cell_per_character_) {
    constexpr wchar_t kZeroWidthSpace = 0x200B;
    if (!::WriteConsoleOutputCharacterW(output_, &kZeroWidthSpace, 1, ToCoord({cell.x + 1, cell.y}),
                                        &written)) {
      return LastError();
    }
  }
  const WORD colours[2] = {attribute, attribute};
  return Check(::WriteConsoleOutputAttribute(output_, colours, static_cast<DWORD>(glyph.Width()),
                                             ToCoord(cell), &written));
}

std::error_code ConsoleScreen::SetCursor(Coord cell) {
  return Check(::SetConsoleCursorPosition(output_, ToCoord(cell)));
}

std::error_code ConsoleScreen::EraseToEnd(const Window& window, Coord cell, Attribute fill) {
  // Row by row: the window may be narrower than the buffer, whose rows run on past its edges.
  const std::string blanks(static_cast<std::size_t>(window.Width()), ' ');
  const std::vector<WORD> colours(blanks.size(), fill);
  for (Coord at{cell.x, cell.y}; at.y <= window.bottom; at = {window.left, at.y + 1}) {
    const auto count = static_cast<DWORD>(window.right - at.x + 1);
    DWORD written = 0;
    if (!::WriteConsoleOutputCharacterA(output_, blanks.data(), count, ToCoord(at), &written) ||
        !::WriteConsoleOutputAttribute(output_, colours.data(), count, ToCoord(at), &written)) {
      return LastError();
    }
  }
  return {};
}

std::error_code ConsoleScreen::ScrollUp(const Window& window, Attribute fill) {
  // The window's lines below its top move up one; the bottom line they leave is filled. The
  // top line is overwritten, not moved out: wine refuses a destination above the buffer.
  const SMALL_RECT below_top{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top + 1),
                             static_cast<SHORT>(window.right), static_cast<SHORT>(window.bottom)};
  const SMALL_RECT clip{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top),
                        static_cast<SHORT>(window.right), static_cast<SHORT>(window.bottom)};
  const COORD destination{static_cast<SHORT>(window.left), static_cast<SHORT>(window.top)};
  CHAR_INFO blank{};
  blank.Char.AsciiChar = ' ';
  blank.Attributes = fill;
  return Check(::ScrollConsoleScreenBufferA(output_, &below_top, &clip, destination, &blank));
}

std::error_code ConsoleScreen::ReadKey(Key& key) {
  if (repeats_left_ > 0) {
    --repeats_left_;
    key = repeated_;
    return {};
  }
  for (;;) {
    INPUT_RECORD record{};
    DWORD count = 0;
    // A blocking read rather than polling GetNumberOfConsoleInputEvents with a 1 ms sleep: the
    // wait then costs no CPU while the user thinks, and wine's console hands input only to a
    // read that is pending.
    //
    // The keys are read as UTF-16 and converted to the ANSI code page the console shows, rather
    // than read as bytes with the console's input code page switched to the ANSI one: that
    // switch would change the console for every process attached to it and have to be undone
    // on every way out, and an event holds a single byte of its character, which cannot carry
    // the characters of more than one byte that double-byte and UTF-8 ANSI code pages have.
    if (!::ReadConsoleInputW(input_, &record, 1, &count)) return LastError();
    if (count == 1 && record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      key = {KeyCode::Resize, {}};
      return {};
    }
    if (count == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
    const std::optional<Key> translated = TranslateKey(event, ::GetACP(), high_surrogate_);
    if (!translated) continue;
    key = *translated;
    // A key held down arrives as one event with a count of presses.
    repeated_ = key;
    repeats_left_ = event.wRepeatCount > 1 ? static_cast<WORD>(event.wRepeatCount - 1) : WORD{0};
    return {};
  }
}

void RestoreConsole() noexcept {
  if (const HANDLE input = input_to_restore.exchange(nullptr)) {
    ::SetConsoleMode(input, input_mode_to_restore.load());
  }
  const UINT previous = code_page_to_restore.exchange(0);
  if (previous != 0) ::SetConsoleOutputCP(previous);
}

}  // namespace console::win32
