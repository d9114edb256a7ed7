// SPDX-License-Identifier: MIT
// The system calls the POSIX console makes, behind one seam so that tests can make any of them
// fail or answer as a terminal would.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <sys/types.h>
#include <system_error>
#include <termios.h>

struct winsize;

namespace console::posix {

class Sys {
 public:
  virtual ~Sys() = default;
  virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t size) = 0;
  // poll(2) for input on one descriptor: > 0 ready, 0 timed out, -1 failed (errno set).
  // A negative timeout waits without limit.
  virtual int PollInput(int fd, int timeout_ms) = 0;
  // Whether the terminal on `fd` has hung up (poll(2) reports POLLHUP): reads then find the end of
  // input or fail with EIO, and writes fail with EIO. Either failure alone may be something else.
  virtual bool HungUp(int fd) = 0;
  // Whether the process's group is the terminal's foreground group (or the terminal is not the
  // process's controlling one): only the foreground reads what the terminal sends.
  virtual bool InForeground(int fd) = 0;
  virtual int GetAttributes(int fd, termios& attributes) = 0;
  virtual int SetAttributes(int fd, int when, const termios& attributes) = 0;
  virtual int GetWindowSize(int fd, winsize& size) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual std::chrono::steady_clock::time_point Now() = 0;
  // Sleeps for `duration`: the wait before a write that took nothing is tried again.
  virtual void Pause(std::chrono::milliseconds duration) = 0;
};

// The real calls. Their PollInput also returns early, failing with EINTR, when a signal that
// the console follows (a resize, a resume) arrives just before or during the wait.
Sys& SystemCalls();

// Writes all of `text` to `fd` through `sys`, as runtime::WriteAll does.
[[nodiscard]] std::error_code WriteAll(Sys& sys, int fd, std::string_view text);

}  // namespace console::posix
