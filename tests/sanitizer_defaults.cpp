// SPDX-License-Identifier: MIT
// Defaults the sanitizer runtimes read at start-up, built into the tests of the sanitizer build.

extern "C" {

// The name is the runtime's, which looks for it.
const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "print_suppressions=0:suppressions=" SHAPES_LEAK_SUPPRESSIONS;
}
}
