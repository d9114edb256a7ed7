// SPDX-License-Identifier: MIT
// A scripted stand-in for the system calls of the POSIX console: a terminal that records what
// is written, hands out queued input, can answer cursor queries, and fails on request. Its clock
// moves only when a poll times out, so time-outs are exact and take no real time.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <utility>
#include <vector>

#include "posix/sys.h"

namespace console::testing {

class FakeSys final : public posix::Sys {
 public:
  FakeSys() {
    modes.c_iflag = ICRNL | IXON;
    modes.c_oflag = OPOST | ONLCR;
    modes.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
    modes.c_cc[VMIN] = 1;
  }

  ssize_t Read(int, void* buffer, std::size_t size) override {
    if (++reads == failing_read) {
      errno = EIO;
      return -1;
    }
    if (read_error) {
      errno = *read_error;
      return -1;
    }
    if (input.empty()) return 0;  // end of input
    std::string chunk = input.front();
    input.pop_front();
    const std::size_t n = std::min(size, chunk.size());
    std::memcpy(buffer, chunk.data(), n);
    if (n < chunk.size()) input.push_front(chunk.substr(n));
    return static_cast<ssize_t>(n);
  }

  ssize_t Write(int, const void* buffer, std::size_t size) override {
    ++writes;
    if (write_interruptions > 0) {
      --write_interruptions;
      errno = EINTR;
      return -1;
    }
    if (write_error) {
      errno = *write_error;
      return -1;
    }
    if (write_takes_nothing) return 0;
    // Short writes, to show the writer goes on with the rest.
    const std::size_t n = size > 7 ? size / 2 : size;
    const std::string_view text(static_cast<const char*>(buffer), n);
    output.append(text);
    if (answer_corner && output.ends_with("\x1b[9999;9999H\x1b[6n")) {
      if (!answer_corner->empty()) input.push_back(*answer_corner);
    } else if (answer_cursor && output.ends_with("\x1b[6n")) {
      input.push_back(*answer_cursor);
    }
    return static_cast<ssize_t>(n);
  }

  int PollInput(int, int timeout_ms) override {
    if (++polls == failing_poll) {
      errno = EBADF;
      return -1;
    }
    if (!input.empty() || closed || read_error || reads + 1 == failing_read) return 1;
    if (timeout_ms < 0) {
      closed = true;  // nothing will ever come: behave as a hang-up would
      return 1;
    }
    now += std::chrono::milliseconds(timeout_ms);
    return 0;
  }

  bool HungUp(int) override { return hung_up || closed; }
  bool InForeground(int) override { return foreground; }

  int GetAttributes(int, termios& attributes) override {
    attributes = modes;
    return 0;
  }

  int SetAttributes(int, int when, const termios& attributes) override {
    last_when = when;
    if (set_error) {
      errno = *set_error;
      return -1;
    }
    modes = attributes;
    if (ignore_lflag) modes.c_lflag |= ICANON;  // a terminal that takes only part of a change
    ++mode_changes;
    return 0;
  }

  int GetWindowSize(int, winsize& size) override {
    size = window;
    return 0;
  }

  off_t Seek(int, off_t offset, int whence) override {
    if (!seekable) {
      errno = ESPIPE;
      return -1;
    }
    seek_calls.push_back({offset, whence});
    return 0;
  }

  std::chrono::steady_clock::time_point Now() override { return now; }
  void Pause(std::chrono::milliseconds duration) override {
    ++pauses;
    now += duration;
  }

  // What the test sets up.
  std::deque<std::string> input;
  std::optional<std::string> answer_cursor;  // sent back for each cursor query
  // Sent back instead for a query made with the cursor sent past the bottom-right corner; empty:
  // that query goes unanswered.
  std::optional<std::string> answer_corner;
  std::optional<int> read_error;
  int failing_read = 0;  // the number (counted in reads) of the one read that fails with EIO
  int failing_poll = 0;  // the number (counted in polls) of the one poll that fails with EBADF
  bool hung_up = false;  // the terminal says it hung up
  bool foreground = true;
  std::optional<int> write_error;
  int write_interruptions = 0;  // writes that fail with EINTR before the others go on
  bool write_takes_nothing = false;
  std::optional<int> set_error;
  bool ignore_lflag = false;
  bool seekable = false;
  winsize window{24, 80, 0, 0};

  // What the test reads back.
  termios modes{};
  std::string output;
  int last_when = -1;
  int mode_changes = 0;
  int polls = 0;
  int reads = 0;
  int writes = 0;
  int pauses = 0;
  bool closed = false;
  std::vector<std::pair<off_t, int>> seek_calls;
  std::chrono::steady_clock::time_point now{};
};

}  // namespace console::testing
