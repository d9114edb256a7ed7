// SPDX-License-Identifier: MIT
// The Win32 console as the device's screen: every operation is one console call on the
// standard handles.
#pragma once

#include <windows.h>

#include <optional>

#include "console/screen.h"

namespace console::win32 {

class ConsoleScreen final : public Screen {
 public:
  ConsoleScreen(HANDLE input, HANDLE output);

  // Shows the system's ANSI code page, and has the console report resizes, for the duration;
  // the previous code page and input mode are put back at EndIo.
  std::error_code BeginIo() override;
  std::error_code EndIo() override;

  std::error_code GetInfo(ScreenInfo& info) override;
  std::error_code PutGlyph(Coord cell, Glyph glyph, Attribute attribute) override;
  std::error_code SetCursor(Coord cell) override;
  std::error_code EraseToEnd(const Window& window, Coord cell, Attribute fill) override;
  std::error_code ScrollUp(const Window& window, Attribute fill) override;
  // Blocks in ReadConsoleInputW (see there why). A change of the buffer's size is a Resize.
  std::error_code ReadKey(Key& key) override;

 private:
  HANDLE input_;
  HANDLE output_;
  // The console gives a wide character one cell, not two: PutGlyph fills the second itself.
  bool one_cell_per_character_;
  UINT previous_code_page_ = 0;  // 0: nothing to put back
  std::optional<DWORD> previous_input_mode_;
  Key repeated_;  // a held key's further presses, still to hand out
  WORD repeats_left_ = 0;
  wchar_t high_surrogate_ = 0;  // the first half of a character that comes in two events
};

// Puts back the code page and the input mode an interrupted BeginIo changed; for the endings
// that skip EndIo: Ctrl-C, Ctrl-Break, the console closed, a fatal error.
void RestoreConsole() noexcept;

}  // namespace console::win32
