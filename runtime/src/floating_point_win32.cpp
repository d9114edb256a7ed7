// SPDX-License-Identifier: MIT
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <xmmintrin.h>

#include "runtime/runtime.h"

namespace runtime {
namespace {

constexpr UINT kUnhandledErrorStatus = 217;

// Set once at start-up, before the filter can run.
EmergencyRestore emergency_restore = nullptr;

// Both units lay the six conditions out alike: SSE's status flags in bits 0-5 of its control
// and status register with their masks in bits 7-12, the x87's masks in bits 0-5 of its
// control word. Invalid 0, denormal 1, division by zero 2, overflow 3, underflow 4, inexact 5.
constexpr unsigned kInvalid = 0x01;
constexpr unsigned kDivideByZero = 0x04;
constexpr unsigned kOverflow = 0x08;
constexpr unsigned kAllConditions = 0x3F;
constexpr unsigned kTrapped = kInvalid | kDivideByZero | kOverflow;
constexpr unsigned kSseMaskShift = 7;

std::string_view FromSseFlags(unsigned csr) {
  const unsigned raised = csr & kTrapped & ~(csr >> kSseMaskShift);
  if ((raised & kOverflow) != 0) return "floating-point overflow";
  if ((raised & kInvalid) != 0) return "invalid floating-point operation";
  if ((raised & kDivideByZero) != 0) return "floating-point division by zero";
  return "floating-point exception";
}

// The report for an exception, or empty for one that is not arithmetic and so not ours.
std::string_view Describe(const EXCEPTION_POINTERS& info) {
  switch (info.ExceptionRecord->ExceptionCode) {
    case STATUS_FLOAT_OVERFLOW:
      return "floating-point overflow";
    case STATUS_FLOAT_DIVIDE_BY_ZERO:
      return "floating-point division by zero";
    case STATUS_FLOAT_INVALID_OPERATION:
      return "invalid floating-point operation";
    case STATUS_INTEGER_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case STATUS_INTEGER_OVERFLOW:
      return "integer overflow";
    // SSE reports its traps under one code; which condition it was is in the saved register.
    case STATUS_FLOAT_MULTIPLE_TRAPS:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
      return FromSseFlags(info.ContextRecord->MxCsr);
    case STATUS_FLOAT_UNDERFLOW:
    case STATUS_FLOAT_INEXACT_RESULT:
    case STATUS_FLOAT_DENORMAL_OPERAND:
    case STATUS_FLOAT_STACK_CHECK:
      return "floating-point exception";
    default:
      return {};
  }
}

void WriteError(std::string_view text) {
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// Must not return for an arithmetic exception: continuing would run the instruction again.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
  const std::string_view what = Describe(*info);
  if (what.empty()) return EXCEPTION_CONTINUE_SEARCH;
  if (emergency_restore != nullptr) emergency_restore();
  WriteError(kProgramName);
  WriteError(": unhandled error: ");
  WriteError(what);
  WriteError("\r\n");
  ::ExitProcess(kUnhandledErrorStatus);
}

void SetX87Masks(unsigned masks) {
  std::uint16_t control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  control = static_cast<std::uint16_t>((control & ~kAllConditions) | masks);
  // Clear the status first: a flag left raised would trap at the next x87 instruction.
  asm volatile("fnclex\n\tfldcw %0" : : "m"(control));
}

}  // namespace

void SetUpFloatingPoint(EmergencyRestore restore) {
  emergency_restore = restore;
  ::SetUnhandledExceptionFilter(OnUnhandledException);
  // Single-precision arithmetic runs on SSE; only underflow, denormal operand and inexact stay
  // masked, and flags raised before now are cleared so they cannot trap later.
  const unsigned masked = kAllConditions & ~kTrapped;
  _mm_setcsr((_mm_getcsr() & ~(kAllConditions | kAllConditions << kSseMaskShift)) |
             masked << kSseMaskShift);
  // long double arithmetic, where the C library uses it, runs on the x87 unit.
  SetX87Masks(masked);
}

// SSE and the x87 unit always trap what they are told to, so a raised condition has ended the run.
void CheckFloatingPoint() {}
void CheckProduct(float, float, float) {}

void EndProcess(int status) { ::ExitProcess(static_cast<UINT>(status)); }

}  // namespace runtime
