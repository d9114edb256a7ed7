// SPDX-License-Identifier: MIT
// Writing a whole buffer to a descriptor, for tests that feed pipes, files and terminals.
#pragma once

#include <string_view>

namespace support {

// Writes every byte, going on after short writes and EINTR. False, with errno set, when a write
// fails or makes no progress. Async-signal-safe, so a forked child may use it.
bool WriteAll(int fd, std::string_view bytes) noexcept;

}  // namespace support
