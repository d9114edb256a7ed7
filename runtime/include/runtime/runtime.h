// SPDX-License-Identifier: MIT
// The run-time start-up a program of ours stands on: floating-point traps with their report, the
// program's messages on stderr, and the process exit.
#pragma once

#include <string_view>

namespace runtime {

inline constexpr std::string_view kProgramName = "shapes";

// Called on the fatal-error path before the report, to put back what the program changed (the
// console's modes, say). It runs in a signal handler or an exception filter, so it must be
// async-signal-safe and must not return by throwing.
using EmergencyRestore = void (*)() noexcept;

// Overflow, division by zero and invalid operation trap from here on; underflow, denormal
// operands and inexact results do not. A trapped operation calls `restore` (when given), writes
// "shapes: unhandled error: <what>" on stderr and ends the process with exit status 217.
void SetUpFloatingPoint(EmergencyRestore restore = nullptr);

// Where the floating-point unit cannot trap (trap enables are optional on some), ends the run as
// a trap would have if overflow, division by zero or invalid operation has been raised since
// SetUpFloatingPoint; where it traps, a raised condition has ended the run already and this does
// nothing. Called after the program's own floating-point operations, before their results are
// used.
void CheckFloatingPoint();

// Writes "shapes: <message>" and the platform's line end to stderr.
void ReportError(std::string_view message);

// Ends the process with `status`.
[[noreturn]] void EndProcess(int status);

}  // namespace runtime
