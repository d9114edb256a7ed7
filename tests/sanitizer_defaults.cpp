// SPDX-License-Identifier: MIT
// Defaults the sanitizer runtimes read at start-up, built into the tests of the sanitizer build.

extern "C" {

const char* __lsan_default_options() {
  return "print_suppressions=0:suppressions=" SHAPES_LEAK_SUPPRESSIONS;
}
}
