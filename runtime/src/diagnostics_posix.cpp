// SPDX-License-Identifier: MIT
#include <cerrno>
#include <string>
#include <unistd.h>

#include "runtime/runtime.h"

namespace runtime {

void ReportError(std::string_view message) {
  std::string text;
  text.append(kProgramName).append(": ").append(message).push_back('\n');
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // stderr itself is gone: there is nowhere left to say it
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace runtime
