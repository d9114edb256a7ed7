// SPDX-License-Identifier: MIT
// Turns the console's key events into the device's keys.
#pragma once

#include <windows.h>

#include <optional>

#include "console/screen.h"

namespace console::win32 {

// The key a key-down event stands for, or none for keys the device does not take: modifiers,
// function keys, control characters, and the events wine's console gives no key code or
// character for (the "ESC [ 1 ~" form of Home, for one). A control character is never taken
// as a character, so none can reach the screen.
//
// The event's character is read as UTF-16 and given to the device in `code_page`, the ANSI code
// page the console shows while the line is read. A character with no form in that code page is
// not taken, nor is one of no width (a combining mark, a zero-width space). A character outside
// the Basic Multilingual Plane arrives as two events, one for each half of its surrogate pair:
// `high_surrogate` keeps the first half until the second comes.
std::optional<Key> TranslateKey(const KEY_EVENT_RECORD& event, UINT code_page,
                                wchar_t& high_surrogate);

}  // namespace console::win32
