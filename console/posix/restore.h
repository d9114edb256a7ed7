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

// Every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, and the faults SIGSEGV,
// SIGBUS, SIGILL and SIGSYS) restores the terminal and then ends the process by the same signal;
// SIGFPE is the floating-point report's, which restores it too. SIGTSTP restores it before
// stopping, SIGCONT switches raw mode back on, SIGWINCH notes a resize. Signals the process was
// started with ignored stay ignored.
void InstallSignalHandlers();
void RemoveSignalHandlers();

// Restores the original modes if raw mode is in force. Async-signal-safe.
void RestoreModes() noexcept;

// True once after each resume from a stop: what was on the screen may have changed.
bool TakeResumed() noexcept;
// True once after each change of the window's size.
bool TakeResized() noexcept;

// The read end of a pipe the handlers of SIGCONT and SIGWINCH write a byte to, for a wait that
// must end when they arrive; -1 while no handlers are installed. Drain empties it.
int WakeDescriptor() noexcept;
void DrainWakeDescriptor() noexcept;

}  // namespace console::posix
