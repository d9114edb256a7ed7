// SPDX-License-Identifier: MIT
// The program's one run.
#pragma once

#include "shapes/shapes.h"

namespace app {

// The program's one shape, held only through the abstract type; set once, never released.
extern shapes::TShape* S;

// The whole run: start-up, the area line, the wait for Enter. Returns the exit status.
int Run();

}  // namespace app
