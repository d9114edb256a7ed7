// SPDX-License-Identifier: MIT
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

namespace fuzz {

// Prints by explicit length, since a string_view need not end in a null.
void Fail(std::string_view what) {
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace fuzz
