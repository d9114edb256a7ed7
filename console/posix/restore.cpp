// SPDX-License-Identifier: MIT
#include "restore.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace console::posix {
namespace {

// The terminal the handlers act on; none while they are not installed. It is set before the
// handlers are installed and cleared after they are removed, so none of them runs while it
// changes; the fatal-error report, which may come at any time, reads it too, and a pointer is
// stored in one word on every target. Not a std::atomic: where the processor has no atomic
// instructions (armel), it cannot promise to take no lock, which a signal handler must not.
TerminalState* volatile followed = nullptr;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
int wake_read = -1;
int wake_write = -1;

// Every catchable signal whose default action ends the process, but SIGFPE (the floating-point
// report's, which restores the terminal itself): the fixed ones, then the real-time range, whose
// bounds the C library knows only at run time.
constexpr std::array kFixedEndingSignals = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF,   SIGXCPU, SIGXFSZ, SIGSEGV, SIGBUS,  SIGILL,  SIGSYS,  SIGTRAP, SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
static_assert(SIGPOLL == SIGIO, "SIGPOLL is SIGIO under its System V name");
constexpr int kMostRealTimeSignals = 64;

struct Saved {
  int signal;
  struct sigaction action;
  bool installed;
};
std::array<Saved, kFixedEndingSignals.size() + kMostRealTimeSignals + 3> saved{};
bool handlers_installed = false;

void OnEndingSignal(int signal_number) {
  RestoreModes();
  // SA_RESETHAND has put the default action back and SA_NODEFER leaves the signal unblocked,
  // so this ends the process the way the sender meant, and the shell sees 128 + N. A fault
  // raised by an instruction would also come back when the handler returns to it.
  std::raise(signal_number);
}

void Wake() {
  const char byte = 1;
  if (wake_write >= 0) (void)!::write(wake_write, &byte, 1);  // full: a wake-up is pending
}

// Raw mode switched back on, if the terminal is to be in it.
void ReenterRawMode() {
  const TerminalState* terminal = followed;
  if (terminal != nullptr && terminal->Modes() == TerminalModes::Raw) {
    ::tcsetattr(terminal->fd, TCSANOW, &terminal->raw);
  }
}

void OnContinue(int) {
  const int saved_errno = errno;
  ReenterRawMode();
  resumed = 1;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  resized = 1;
  Wake();
  errno = saved_errno;
}

void SetAction(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
}

void OnStop(int) {
  const int saved_errno = errno;
  RestoreModes();
  SetAction(SIGTSTP, SIG_DFL, 0);
  // Stops here, and SIGCONT resumes and re-enters raw mode. In a process group that no shell
  // controls (the program leading a session of its own, under tmux or script) the kernel
  // discards the signal instead: then the line goes on, in raw mode again.
  std::raise(SIGTSTP);
  ReenterRawMode();
  SetAction(SIGTSTP, OnStop, static_cast<int>(SA_NODEFER | SA_RESTART));
  errno = saved_errno;
}

// Installs `handler` unless the process was started with the signal ignored.
void Install(Saved& slot, int signal_number, void (*handler)(int), int flags) {
  slot.signal = signal_number;
  slot.installed = false;
  if (::sigaction(signal_number, nullptr, &slot.action) != 0) return;
  if (slot.action.sa_handler == SIG_IGN) return;
  SetAction(signal_number, handler, flags);
  slot.installed = true;
}

}  // namespace

void RestoreModes() noexcept {
  const TerminalState* terminal = followed;
  if (terminal != nullptr && terminal->Modes() == TerminalModes::Raw) {
    const int saved_errno = errno;
    ::tcsetattr(terminal->fd, TCSANOW, &terminal->user);
    errno = saved_errno;
  }
}

bool TakeResumed() noexcept {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

bool TakeResized() noexcept {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

int WakeDescriptor() noexcept { return wake_read; }

void DrainWakeDescriptor() noexcept {
  char buffer[64];
  while (wake_read >= 0 && ::read(wake_read, buffer, sizeof buffer) > 0) {
  }
}

void InstallSignalHandlers(TerminalState& terminal) {
  followed = &terminal;
  if (handlers_installed) return;
  if (wake_read < 0) {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
      wake_read = ends[0];
      wake_write = ends[1];
    }
  }
  std::size_t i = 0;
  const auto ends = [&](int signal_number) {
    Install(saved[i++], signal_number, OnEndingSignal, static_cast<int>(SA_RESETHAND | SA_NODEFER));
  };
  for (const int signal_number : kFixedEndingSignals) ends(signal_number);
  for (int n = SIGRTMIN; n <= SIGRTMAX && n - SIGRTMIN < kMostRealTimeSignals; ++n) ends(n);
  Install(saved[i++], SIGTSTP, OnStop, static_cast<int>(SA_NODEFER | SA_RESTART));
  Install(saved[i++], SIGCONT, OnContinue, SA_RESTART);
  Install(saved[i++], SIGWINCH, OnResize, SA_RESTART);
  handlers_installed = true;
}

void RemoveSignalHandlers() {
  if (!handlers_installed) return;
  for (Saved& slot : saved) {
    if (slot.installed) ::sigaction(slot.signal, &slot.action, nullptr);
    slot.installed = false;
  }
  handlers_installed = false;
  followed = nullptr;
}

}  // namespace console::posix
