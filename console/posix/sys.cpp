// SPDX-License-Identifier: MIT
#include "sys.h"

#include <array>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include "restore.h"
#include "runtime/write_all.h"

namespace console::posix {
namespace {

// Long enough for a slow device to take a byte, short enough to go unnoticed.
constexpr std::chrono::milliseconds kStalledWritePause{1};

class RealSys final : public Sys {
 public:
  ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
  ssize_t Write(int fd, const void* buffer, std::size_t size) override {
    return ::write(fd, buffer, size);
  }
  int PollInput(int fd, int timeout_ms) override {
    // The signal handlers write to the wake-up pipe: a signal that lands between the caller's
    // last look at its flags and the start of poll still ends the wait.
    const int wake = WakeDescriptor();
    std::array<pollfd, 2> entries{pollfd{fd, POLLIN, 0}, pollfd{wake, POLLIN, 0}};
    const int ready = ::poll(entries.data(), wake >= 0 ? 2 : 1, timeout_ms);
    if (ready > 0 && entries[1].revents != 0) {
      DrainWakeDescriptor();
      if (entries[0].revents == 0) {
        errno = EINTR;
        return -1;
      }
      return 1;
    }
    return ready;
  }
  bool HungUp(int fd) override {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & POLLHUP) != 0;
  }
  bool InForeground(int fd) override {
    // A terminal that is not the process's controlling one has no foreground to be outside of.
    const pid_t group = ::tcgetpgrp(fd);
    return group < 0 || group == ::getpgrp();
  }
  int GetAttributes(int fd, termios& attributes) override { return ::tcgetattr(fd, &attributes); }
  int SetAttributes(int fd, int when, const termios& attributes) override {
    return ::tcsetattr(fd, when, &attributes);
  }
  int GetWindowSize(int fd, winsize& size) override { return ::ioctl(fd, TIOCGWINSZ, &size); }
  off_t Seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }
  void Pause(std::chrono::milliseconds duration) override {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
    const timespec pause{static_cast<time_t>(seconds.count()),
                         static_cast<long>((duration - seconds).count() * 1'000'000)};
    ::nanosleep(&pause, nullptr);
  }
};

}  // namespace

Sys& SystemCalls() {
  static RealSys sys;
  return sys;
}

std::error_code WriteAll(Sys& sys, int fd, std::string_view text) {
  return runtime::WriteAll(
      text, [&](std::string_view rest) { return sys.Write(fd, rest.data(), rest.size()); },
      [&] { sys.Pause(kStalledWritePause); });
}

}  // namespace console::posix
