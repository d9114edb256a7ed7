// SPDX-License-Identifier: MIT
// The console as a plain filter, for when standard input or output is not a terminal: text goes
// out as it is, with "\n" for a line end, and a line is read up to "\n" or end of input.
#pragma once

#include <string>

#include "console/console.h"
#include "sys.h"

namespace console::posix {

class StreamConsole final : public Console {
 public:
  StreamConsole(int input_fd, int output_fd, Sys& sys)
      : input_fd_(input_fd), output_fd_(output_fd), sys_(sys) {}

  std::error_code Write(std::string_view text) override;
  std::error_code WriteLineEnd() override { return Write("\n"); }
  std::error_code ReadLine(std::string& line) override;

 private:
  int input_fd_;
  int output_fd_;
  Sys& sys_;
};

}  // namespace console::posix
