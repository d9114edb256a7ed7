// SPDX-License-Identifier: MIT
// Puts the terminal back on every way out: the normal path leaves raw mode itself; signals that
// end or stop the process restore it from their handlers, which touch only what is safe there.
#pragma once

#include <csignal>
#include <termios.h>

namespace console::posix {

// Whose modes the terminal has.
enum class TerminalModes : int {
  Unknown,  // not read yet: nothing to put back
  User,     // the user's, as found
  // The editor's raw modes, or a switch to or from them under way: the state is raised before
  // switching to raw and lowered only after switching back, so a signal in between restores once
  // too often rather than not at all.
  Raw,
  Gone,  // the terminal hung up: no modes to put back, nothing more to read or write
};

// The terminal as its owner and the signal handlers both see it. The modes' copies are written
// only while the state is not Raw, and the handlers read them only while it is.
struct TerminalState {
  int fd = -1;
  termios user{};
  termios raw{};
  volatile std::sig_atomic_t modes = static_cast<std::sig_atomic_t>(TerminalModes::Unknown);

  TerminalModes Modes() const { return static_cast<TerminalModes>(modes); }
  void Set(TerminalModes now) { modes = static_cast<std::sig_atomic_t>(now); }
};

// Every catchable signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP,
// SIGIO (SIGPOLL), SIGSTKFLT, SIGPWR, SIGRTMIN to SIGRTMAX, and the faults SIGSEGV, SIGBUS,
// SIGILL and SIGSYS) restores the terminal and then ends the process by the same signal; SIGFPE
// is the floating-point report's, which restores it too. SIGTSTP restores it before stopping,
// and raw mode comes back on SIGCONT, or at once where the stop cannot happen; SIGWINCH notes a
// resize. Signals the process was started with ignored stay ignored. The handlers act on
// `terminal` until they are removed.
void InstallSignalHandlers(TerminalState& terminal);
void RemoveSignalHandlers();

// Restores the user's modes if raw mode is in force. Async-signal-safe.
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
