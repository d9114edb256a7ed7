// SPDX-License-Identifier: MIT
#include <string>
#include <time.h>
#include <unistd.h>

#include "runtime/runtime.h"
#include "runtime/write_all.h"

namespace runtime {

void ReportError(std::string_view message) {
  std::string text;
  text.append(kProgramName).append(": ").append(message).push_back('\n');
  // When stderr itself fails there is nowhere left to say it.
  (void)WriteAll(
      text, [](std::string_view rest) { return ::write(STDERR_FILENO, rest.data(), rest.size()); },
      [] {
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
      });
}

}  // namespace runtime
