// SPDX-License-Identifier: MIT
#include "sys.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace console::posix {
namespace {

class RealSys final : public Sys {
 public:
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    return ::write(fd, buffer, size);
  }
  int PollInput(int fd, int timeout_ms) override {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeout_ms);
  }
  int GetAttributes(int fd, termios& attributes) override { return ::tcgetattr(fd, &attributes); }
  int SetAttributes(int fd, int when, const termios& attributes) override {
    return ::tcsetattr(fd, when, &attributes);
  }
  int GetWindowSize(int fd, winsize& size) override { return ::ioctl(fd, TIOCGWINSZ, &size); }
  off_t Seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
};

}  // namespace

Sys& SystemCalls() {
  static RealSys sys;
  return sys;
}

}  // namespace console::posix
