// SPDX-License-Identifier: MIT
// The fuzz targets' input, read from the front as a series of choices. Once it runs out every
// choice reads as zero, so a target given a short input still runs to its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool Empty() const { return rest_.empty(); }

  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto byte = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return byte;
  }

  // A number from 0 to 65535, high byte first.
  unsigned Word() {
    const unsigned high = Byte();
    return (high << 8) | Byte();
  }

  // A number in [low, high], from as many bytes as the range needs.
  int Range(int low, int high) {
    const auto span = static_cast<unsigned>(high - low) + 1;
    const unsigned raw = span <= 256 ? Byte() : Word();
    return low + static_cast<int>(raw % span);
  }

  // Up to `count` bytes, fewer when the input ends first.
  std::string_view Bytes(std::size_t count) {
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(taken.size());
    return taken;
  }

 private:
  std::string_view rest_;
};

// Reports a broken property and aborts, which the fuzzer (or the corpus run) takes as a crash.
[[noreturn]] void Fail(std::string_view what);

inline void Require(bool holds, std::string_view what) {
  if (!holds) Fail(what);
}

}  // namespace fuzz
