// SPDX-License-Identifier: MIT
// The console on a terminal that interprets no control sequence (TERM=dumb, a serial line, a
// log): text goes out as it is with CR LF for a line end, and the line is edited at its end
// only, erased with backspace, space, backspace.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"
#include "tty.h"

namespace console::posix {

class PlainConsole final : public Console {
 public:
  explicit PlainConsole(Tty& tty) : tty_(tty) {}

  std::error_code Write(std::string_view text) override;
  std::error_code WriteLineEnd() override;
  // Characters are added at the end, Backspace removes the last one, Escape all of them; Enter
  // (or Ctrl-D) ends the line. The keys that move the cursor are not taken.
  std::error_code ReadLine(std::string& line) override;
  // Whether the last text sent ended a row.
  bool AtRowStart() const { return at_row_start_; }

 private:
  // Text as it is: "\r", "\n" and "\b" act, any other control byte shows as '?'.
  void Put(std::string_view text);

  Tty& tty_;
  bool at_row_start_ = false;
};

}  // namespace console::posix
