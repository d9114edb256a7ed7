// SPDX-License-Identifier: MIT
#include "app/app.h"
#include "runtime/runtime.h"

// Arguments are not read: the run is always the same.
int main() { runtime::EndProcess(app::Run()); }
