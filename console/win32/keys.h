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
std::optional<Key> TranslateKey(const KEY_EVENT_RECORD& event);

}  // namespace console::win32
