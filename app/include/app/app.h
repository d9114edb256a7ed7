// The program's run and the run-time start-up it stands on.
#pragma once

#include "shapes/shapes.h"

namespace app {

// The program's one shape, held only through the abstract type; set once, never released.
extern shapes::TShape* S;

// Overflow, division by zero and invalid operation trap from here on; underflow, denormal
// operands and inexact results do not. A trapped operation ends the process with a report on
// stderr, the console restored first, and exit status 217.
void SetUpFloatingPoint();

// The whole run: start-up, the area line, the wait for Enter. Returns the exit status.
int Run();

// Ends the process with `status`.
[[noreturn]] void EndProcess(int status);

}  // namespace app
