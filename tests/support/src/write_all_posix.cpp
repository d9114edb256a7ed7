// SPDX-License-Identifier: MIT
#include "support/write_all.h"

#include <cerrno>
#include <unistd.h>

namespace support {

// Repeats write on the unwritten rest until none is left; on false, errno holds the cause and a
// leading part may already be written.
bool WriteAll(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // A signal came before any byte was taken, so the same range is retried.
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;  // no progress: a retry would spin
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace support
