// SPDX-License-Identifier: MIT
// Puts the terminal back on every way out: the normal path calls Leave; signals that end or stop
// the process restore it from their handlers, which touch only what is safe there.
#pragma once

#include <termios.h>

namespace console::posix {

// Keeps the terminal's modes as found (`original`) and as the editor wants them (`raw`) where
// the handlers can reach them. Call before the first switch to raw mode.
void RecordModes(int fd, const termios& original, const termios& raw);

// Marks raw mode as in force (or not). Raised before switching to raw and lowered only after
// switching back, so a signal in between restores once too often rather than not at all.
void MarkRaw(bool active);

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGABRT restore the terminal and then end the process by
// the same signal; SIGTSTP restores it before stopping, SIGCONT switches raw mode back on.
// Signals the process was started with ignored stay ignored.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// Restores the original modes if raw mode is in force. Async-signal-safe.
void RestoreModes() noexcept;

// True once after each resume from a stop: what was on the screen may have changed.
bool TakeResumed() noexcept;

}  // namespace console::posix
