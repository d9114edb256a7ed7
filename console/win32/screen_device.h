// SPDX-License-Identifier: MIT
// The Win32 console's device: the console device and the screen it draws on, as one object.
#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "console/console.h"
#include "console/device.h"

namespace console::win32 {

// A device together with the screen it draws on: what the backend hands out as the bound console.
template <typename ScreenType>
class ScreenDevice : public Console {
 public:
  template <typename... Args>
  explicit ScreenDevice(Args&&... screen_arguments)
      : screen_(std::forward<Args>(screen_arguments)...), device_(screen_) {}
  ScreenDevice(const ScreenDevice&) = delete;
  ScreenDevice& operator=(const ScreenDevice&) = delete;

  [[nodiscard]] std::error_code Bind() { return device_.Bind(); }
  [[nodiscard]] std::error_code Write(std::string_view text) override {
    return device_.Write(text);
  }
  [[nodiscard]] std::error_code WriteLineEnd() override { return device_.WriteLineEnd(); }
  [[nodiscard]] std::error_code ReadLine(std::string& line) override {
    return device_.ReadLine(line);
  }

 private:
  ScreenType screen_;
  Device device_;
};

}  // namespace console::win32
