// Messages to the user on stderr, prefixed with the program's name.
#pragma once

#include <string_view>

namespace app {

inline constexpr std::string_view kProgramName = "shapes";

// Writes "shapes: <message>" and a line end to stderr.
void ReportError(std::string_view message);

}  // namespace app
