// SPDX-License-Identifier: MIT
#include <cfenv>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fenv.h>
#include <math.h>
#include <string_view>
#include <unistd.h>

#include "runtime/runtime.h"

namespace runtime {
namespace {

constexpr int kUnhandledErrorStatus = 217;

constexpr int kTrapped = FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID;

// Set once at start-up, before the handler can run.
EmergencyRestore emergency_restore = nullptr;

// How a trapped condition is caught, found at start-up. Trap enables are optional on some units
// (most arm64 cores have none, nor has qemu's arm64), and some accept them without ever
// trapping (qemu's i386, some MIPS models); the raised flags are tested after the operations
// whatever the traps do. A unit done in software (armel's soft-float ABI) keeps no flags
// either, and there the operands and the result of an operation tell what it raised.
enum class Detection : unsigned char { Flags, Operands };
Detection detection = Detection::Flags;

// Whether an inexact division raises the inexact flag, run with every trap off; the operands
// pass through volatile so that the quotient is made here, at run time. Inexact, which the
// program never traps or tests, so that a flag the clearing cannot take back stands in no one's
// way: qemu's mips64el keeps every flag once raised, whatever feclearexcept does.
bool UnitKeepsFlags() {
  volatile float one = 1.0f;
  volatile float three = 3.0f;
  volatile float third = one / three;
  (void)third;
  const bool kept = std::fetestexcept(FE_INEXACT) != 0;
  std::feclearexcept(FE_ALL_EXCEPT);
  return kept;
}

std::string_view Describe(int code) {
  switch (code) {
    case FPE_FLTOVF:
      return "floating-point overflow";
    case FPE_FLTDIV:
      return "floating-point division by zero";
    // qemu's POWER models report an invalid operation (infinity times zero, a signalling NaN)
    // as a subscript out of range, which no processor here checks.
    case FPE_FLTINV:
    case FPE_FLTSUB:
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
  ::fedisableexcept(FE_ALL_EXCEPT);
  detection = UnitKeepsFlags() ? Detection::Flags : Detection::Operands;
  const bool traps_took =
      ::feenableexcept(kTrapped) != -1 && (::fegetexcept() & kTrapped) == kTrapped;
  if (!traps_took) ::fedisableexcept(kTrapped);  // none half on: the flags say it all
}

// Where the unit traps, a raised condition has ended the run already, and no flag of the three
// is found here; where its traps were accepted but did not fire, or were refused, it is.
void CheckFloatingPoint() {
  const int raised = std::fetestexcept(kTrapped);
  if ((raised & FE_OVERFLOW) != 0) EndWithUnhandledError(Describe(FPE_FLTOVF));
  if ((raised & FE_INVALID) != 0) EndWithUnhandledError(Describe(FPE_FLTINV));
  if ((raised & FE_DIVBYZERO) != 0) EndWithUnhandledError(Describe(FPE_FLTDIV));
}

// The conditions a multiply raises, from what went in and what came out: an infinite product of
// finite operands overflowed, and infinity times zero or a signalling NaN operand is invalid.
void CheckProduct(float a, float b, float product) {
  if (detection != Detection::Operands) return;
  if (std::isinf(product) && std::isfinite(a) && std::isfinite(b)) {
    EndWithUnhandledError(Describe(FPE_FLTOVF));
  }
  const bool infinity_times_zero = (std::isinf(a) && b == 0.0f) || (a == 0.0f && std::isinf(b));
  if (infinity_times_zero || issignaling(a) || issignaling(b)) {
    EndWithUnhandledError(Describe(FPE_FLTINV));
  }
}

void EndProcess(int status) { std::exit(status); }

}  // namespace runtime
