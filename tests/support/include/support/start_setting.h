// SPDX-License-Identifier: MIT
// How the end-to-end tests start the program differently: with arguments, or in another locale.
// Whatever the setting, the program must behave the same.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace support {

struct StartSetting {
  std::string name;
  friend void PrintTo(const StartSetting& c, std::ostream* out) { *out << c.name; }
  std::vector<std::string> arguments;
  // Added to the program's environment.
  std::vector<std::pair<std::string, std::string>> environment;
};

}  // namespace support
