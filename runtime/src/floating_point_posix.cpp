// SPDX-License-Identifier: MIT
#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <fenv.h>
#include <string_view>
#include <unistd.h>

#include "runtime/runtime.h"

namespace runtime {
namespace {

constexpr int kUnhandledErrorStatus = 217;

constexpr int kTrapped = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Set once at start-up, before the handler can run.
EmergencyRestore emergency_restore = nullptr;
// Whether the unit traps the conditions itself. Trap enables are optional on some units (most
// arm64 cores have none, nor has qemu's arm64), and there the raised flags are tested instead.
bool traps_took = false;

std::string_view Describe(int code) {
  switch (code) {
    case FPE_FLTOVF:
      return "floating-point overflow";
    case FPE_FLTDIV:
      return "floating-point division by zero";
    case FPE_FLTINV:
      return "invalid floating-point operation";
    case FPE_INTDIV:
      return "integer division by zero";
    case FPE_INTOVF:
      return "integer overflow";
    default:
      return "floating-point exception";
  }
}

// The report of either route, in a signal handler or not.
[[noreturn]] void EndWithUnhandledError(std::string_view what) {
  if (emergency_restore != nullptr) emergency_restore();
  const std::string_view prefix = ": unhandled error: ";
  // write(2) and _exit(2) are async-signal-safe; the message is best effort.
  (void)!::write(STDERR_FILENO, kProgramName.data(), kProgramName.size());
  (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
  (void)!::write(STDERR_FILENO, what.data(), what.size());
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::_exit(kUnhandledErrorStatus);
}

// Runs on the faulting instruction, so it must not return: that would run it again.
void OnFloatingPointError(int signal_number, siginfo_t* info, void*) {
  // Sent by another process (kill), not raised by an operation: no error of ours to report, and
  // the sender meant the process to end by the signal.
  if (info != nullptr && info->si_code <= 0) {
    if (emergency_restore != nullptr) emergency_restore();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // delivered once the handler returns
    return;
  }
  EndWithUnhandledError(Describe(info != nullptr ? info->si_code : 0));
}

}  // namespace

void SetUpFloatingPoint(EmergencyRestore restore) {
  emergency_restore = restore;
  struct sigaction action {};
  action.sa_sigaction = OnFloatingPointError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGFPE, &action, nullptr);
  // A flag left raised before the unmasking would trap at the next operation on some units.
  std::feclearexcept(FE_ALL_EXCEPT);
  ::fedisableexcept(FE_ALL_EXCEPT & ~kTrapped);
  traps_took = ::feenableexcept(kTrapped) != -1 && (::fegetexcept() & kTrapped) == kTrapped;
  if (!traps_took) ::fedisableexcept(kTrapped);  // none half on: the flags say it all
}

void CheckFloatingPoint() {
  if (traps_took) return;
  const int raised = std::fetestexcept(kTrapped);
  if ((raised & FE_OVERFLOW) != 0) EndWithUnhandledError(Describe(FPE_FLTOVF));
  if ((raised & FE_INVALID) != 0) EndWithUnhandledError(Describe(FPE_FLTINV));
  if ((raised & FE_DIVBYZERO) != 0) EndWithUnhandledError(Describe(FPE_FLTDIV));
}

void EndProcess(int status) { std::exit(status); }

}  // namespace runtime
