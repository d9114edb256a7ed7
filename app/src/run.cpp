// SPDX-License-Identifier: MIT
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "app/app.h"
#include "console/console.h"
#include "realtext/realtext.h"
#include "runtime/runtime.h"

namespace app {

shapes::TShape* S = nullptr;

namespace {

// The status of a run that could not write its line or read the answer.
constexpr int kFailure = 1;

int Fail(std::string_view what, std::error_code error) {
  runtime::ReportError(std::string(what) + " error: " + error.message());
  return kFailure;
}

// Named by what failed, which is not always what was called.
int Fail(const console::Console& console, console::Operation called, std::error_code error) {
  const console::Operation failed = console.FailedOperation().value_or(called);
  return Fail(failed == console::Operation::Write ? "write" : "read", error);
}

}  // namespace

int Run() {
  runtime::SetUpFloatingPoint(console::EmergencyRestore);
  std::unique_ptr<console::Console> console;
  if (std::error_code error = console::Bind(console)) return Fail("console", error);
  realtext::CaptureDecimalSeparator();

  S = shapes::TRectangle::Create(10.0f, 20.0f).release();  // kept for the whole run
  const realtext::Single area = S->GetArea();
  runtime::CheckFloatingPoint();  // an overflowing or invalid area ends the run here
  const std::string text = realtext::str_real(area);

  using console::Operation;
  if (std::error_code error = console->Write(text)) return Fail(*console, Operation::Write, error);
  if (std::error_code error = console->WriteLineEnd())
    return Fail(*console, Operation::Write, error);
  std::string answer;
  if (std::error_code error = console->ReadLine(answer))
    return Fail(*console, Operation::Read, error);
  return 0;
}

}  // namespace app
