// SPDX-License-Identifier: MIT
#include "stream.h"

#include <string_view>

namespace console::win32 {
namespace {

std::error_code LastError() { return {static_cast<int>(::GetLastError()), std::system_category()}; }

}  // namespace

std::error_code StreamConsole::Write(std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteFile(output_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
      return LastError();
    if (written == 0) return std::make_error_code(std::errc::io_error);
    text.remove_prefix(written);
  }
  return {};
}

std::error_code StreamConsole::ReadLine(std::string& line) {
  line.clear();
  for (;;) {
    char c = 0;
    DWORD count = 0;
    if (!::ReadFile(input_, &c, 1, &count, nullptr)) {
      // The writing end of a pipe went away: that is the end of the input, not a failure.
      if (::GetLastError() == ERROR_BROKEN_PIPE) break;
      return LastError();
    }
    if (count == 0 || c == '\n') break;
    if (line.size() < kMaxLineLength) line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return {};
}

}  // namespace console::win32
