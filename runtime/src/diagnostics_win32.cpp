// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "runtime/runtime.h"

namespace runtime {

void ReportError(std::string_view message) {
  std::string text;
  text.append(kProgramName).append(": ").append(message).append("\r\n");
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  std::string_view rest = text;
  while (!rest.empty()) {
    DWORD written = 0;
    // stderr itself is gone: there is nowhere left to say it.
    if (!::WriteFile(error, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) ||
        written == 0)
      return;
    rest.remove_prefix(written);
  }
}

}  // namespace runtime
