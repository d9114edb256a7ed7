// SPDX-License-Identifier: MIT
// The console as a plain filter, for when standard input or output is not a console: text goes
// out as it is, with "\r\n" for a line end, and a line is read up to "\n" or end of input.
#pragma once

#include <windows.h>

#include <string>

#include "console/console.h"

namespace console::win32 {

class StreamConsole final : public Console {
 public:
  StreamConsole(HANDLE input, HANDLE output) : input_(input), output_(output) {}

  std::error_code Write(std::string_view text) override;
  std::error_code WriteLineEnd() override { return Write("\r\n"); }
  // Reads a byte at a time, so that what follows the line is left for whoever reads next.
  std::error_code ReadLine(std::string& line) override;

 private:
  HANDLE input_;
  HANDLE output_;
};

}  // namespace console::win32
