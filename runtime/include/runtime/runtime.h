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

// Ends the run as a trap would have if overflow, division by zero or invalid operation has been
// raised since SetUpFloatingPoint. Where the unit traps, a raised condition has ended the run
// already; where it cannot, or accepts the trap settings and never traps, the raised flags end
// it here. Called after the program's own floating-point operations, before their results are
// used.
void CheckFloatingPoint();

// For a unit that keeps no flags either (a floating point done in software): ends the run as a
// trap would have if `product`, the single-precision product of `a` and `b`, overflowed or was
// an invalid operation. Elsewhere the trap or the flags tell, and this does nothing. Called
// right after the multiply, with the product as stored.
void CheckProduct(float a, float b, float product);

// Writes "shapes: <message>" and the platform's line end to stderr.
void ReportError(std::string_view message);

// Ends the process with `status`.
[[noreturn]] void EndProcess(int status);

}  // namespace runtime
