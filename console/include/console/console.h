// SPDX-License-Identifier: MIT
// The console the program writes its line to and waits on, as the program sees it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace console {

// The longest line a console hands back, in bytes on a stream and in characters on a device;
// the rest of a longer one is read and dropped (a device does not take the keys).
inline constexpr std::size_t kMaxLineLength = 4096;

// What a failure came from, as the user is told: a line read also writes (its echo), and a write
// to a terminal also reads (the answer to where its cursor is).
enum class Operation { Write, Read };

class Console {
 public:
  virtual ~Console() = default;

  // Writes text at the cursor; "\r" and "\n" move the cursor as on a console.
  [[nodiscard]] virtual std::error_code Write(std::string_view text) = 0;
  // Ends the current line: "\r\n" on a console device, the platform's line end on a stream.
  [[nodiscard]] virtual std::error_code WriteLineEnd() = 0;
  // Waits for one line of input and hands it back (without its line end). End of input ends
  // the wait too, with the part read so far.
  [[nodiscard]] virtual std::error_code ReadLine(std::string& line) = 0;
  // The operation that failed in the latest call that returned an error; none: the call's own.
  [[nodiscard]] virtual std::optional<Operation> FailedOperation() const { return std::nullopt; }
};

// Binds the console to the process's standard input and output: the interactive console device
// when both are a console, a plain stream filter otherwise.
[[nodiscard]] std::error_code Bind(std::unique_ptr<Console>& bound);

// Puts the console back the way the program found it. Async-signal-safe, for the fatal-error
// path; does nothing when the console needs no restoring.
void EmergencyRestore() noexcept;

}  // namespace console
