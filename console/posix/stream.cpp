// SPDX-License-Identifier: MIT
#include "stream.h"

#include <cerrno>
#include <string_view>
#include <unistd.h>

namespace console::posix {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

}  // namespace

std::error_code StreamConsole::Write(std::string_view text) {
  return WriteAll(sys_, output_fd_, text);
}

std::error_code StreamConsole::ReadLine(std::string& line) {
  line.clear();
  // Whatever follows the line belongs to whoever reads the input next. A file can be read in
  // blocks and the offset put back after the line end; a pipe or terminal only a byte at a time.
  const bool seekable = sys_.Seek(input_fd_, 0, SEEK_CUR) >= 0;
  char buffer[4096];
  const std::size_t block = seekable ? sizeof buffer : 1;
  for (;;) {
    const ssize_t count = sys_.Read(input_fd_, buffer, block);
    if (count < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    if (count == 0) return {};  // end of input ends the wait as well
    const std::string_view data(buffer, static_cast<std::size_t>(count));
    const std::size_t end = data.find('\n');
    const std::string_view part = data.substr(0, end);
    line.append(part.substr(0, std::min(part.size(), kMaxLineLength - line.size())));
    if (end == std::string_view::npos) continue;
    const auto unread = static_cast<off_t>(data.size() - end - 1);
    if (unread > 0 && sys_.Seek(input_fd_, -unread, SEEK_CUR) < 0) return LastError();
    return {};
  }
}

}  // namespace console::posix
