// SPDX-License-Identifier: MIT
// The one loop that writes a whole buffer, whatever it writes to.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <system_error>

namespace runtime {

// How often a write that takes nothing is tried again before it counts as failed.
inline constexpr int kStalledWriteRetries = 3;

// Writes every byte of `text` with `write`, which takes the bytes still to go and returns how
// many it wrote, or a negative count with errno set, as write(2) does. Short writes go on with
// the rest and interrupted ones are made again. A write that takes nothing is tried again a few
// times with `pause` between (a device may only be slow) and then is an I/O error: tried for
// ever, it would hold the program in a busy loop.
template <typename Write, typename Pause>
std::error_code WriteAll(std::string_view text, Write&& write, Pause&& pause) {
  int stalls = 0;
  while (!text.empty()) {
    const auto written = write(text);
    if (written < 0) {
      if (errno == EINTR) continue;
      return {errno, std::generic_category()};
    }
    if (written == 0) {
      if (++stalls > kStalledWriteRetries) return std::make_error_code(std::errc::io_error);
      pause();
      continue;
    }
    stalls = 0;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace runtime
