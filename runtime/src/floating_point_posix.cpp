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

// Set once at start-up, before the handler can run.
EmergencyRestore emergency_restore = nullptr;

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

// Runs on the faulting instruction, so it must not return: that would run it again.
void OnFloatingPointError(int signal_number, siginfo_t* info, void*) {
  if (emergency_restore != nullptr) emergency_restore();
  // Sent by another process (kill), not raised by an operation: no error of ours to report, and
  // the sender meant the process to end by the signal.
  if (info != nullptr && info->si_code <= 0) {
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);  // delivered once the handler returns
    return;
  }
  const std::string_view prefix = ": unhandled error: ";
  const std::string_view what = Describe(info != nullptr ? info->si_code : 0);
  // write(2) and _exit(2) are async-signal-safe; the message is best effort.
  (void)!::write(STDERR_FILENO, kProgramName.data(), kProgramName.size());
  (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
  (void)!::write(STDERR_FILENO, what.data(), what.size());
  (void)!::write(STDERR_FILENO, "\n", 1);
  ::_exit(kUnhandledErrorStatus);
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
  ::feenableexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
  ::fedisableexcept(FE_UNDERFLOW | FE_INEXACT);
}

void EndProcess(int status) { std::exit(status); }

}  // namespace runtime
