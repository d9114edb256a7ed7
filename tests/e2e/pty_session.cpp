// SPDX-License-Identifier: MIT
#include "pty_session.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include "support/write_all.h"

namespace e2e {

// libvterm calls back with types the header cannot name without including vterm.h.
struct EmulatorCallbacks {
  static void Output(const char* bytes, std::size_t size, void* user) {
    static_cast<PtySession*>(user)->TakeEmulatorOutput({bytes, size});
  }
  static int PushLine(int columns, const VTermScreenCell* cells, void* user);
};

namespace {

using Clock = std::chrono::steady_clock;

// What the mini shell tells the test, one fixed-size record a write (atomic on a pipe).
struct Report {
  enum Kind : int { kPid = 1, kStatus = 2 };
  int kind = 0;
  int value = 0;
};

// A report as the bytes that go down the pipe.
std::string_view AsBytes(const Report& report) {
  return {reinterpret_cast<const char*>(&report), sizeof report};
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Cells as text: a wide character's second cell holds no character of its own.
std::string CellsText(const VTermScreenCell* cells, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    const VTermScreenCell& cell = cells[i];
    if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
    if (cell.chars[0] == 0) {
      text.push_back(' ');
      continue;
    }
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && cell.chars[k] != 0; ++k)
      AppendUtf8(text, cell.chars[k]);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The forkpty child: a session leader that, like a job-control shell, runs the program as its
// own foreground process group, so that the program may stop on SIGTSTP (a process in an
// orphaned group may not), and reports every state change of it to the test. Or in the
// background, or in the leader's own group, which is orphaned, as `group` says.
[[noreturn]] void RunMiniShell(int go_fd, int report_fd, const char* path, char* const* argv,
                               char* const* envp, const std::vector<int>& ignored, Group group) {
  std::signal(SIGTTOU, SIG_IGN);  // tcsetpgrp from outside the foreground group
  std::signal(SIGHUP, SIG_IGN);   // outlives a hang-up, to report how the program ended
  char go = 0;
  while (::read(go_fd, &go, 1) < 0 && errno == EINTR) {
  }
  if (go != 'g') ::_exit(120);  // the test gave up before starting the program
  ::close(go_fd);

  const pid_t child = ::fork();
  if (child < 0) ::_exit(121);
  if (child == 0) {
    if (group != Group::Orphaned) ::setpgid(0, 0);
    if (group == Group::Foreground) ::tcsetpgrp(STDIN_FILENO, ::getpid());
    // The program starts as from a plain shell: default actions, nothing blocked, and no core
    // files left behind by SIGQUIT.
    for (int s = 1; s < NSIG; ++s) {
      if (s != SIGKILL && s != SIGSTOP) std::signal(s, SIG_DFL);
    }
    for (const int s : ignored) std::signal(s, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::execve(path, argv, envp);
    ::_exit(127);
  }
  if (group != Group::Orphaned) ::setpgid(child, child);
  const Report started{Report::kPid, child};
  support::WriteAll(report_fd, AsBytes(started));
  for (;;) {
    int status = 0;
    const pid_t got = ::waitpid(child, &status, WUNTRACED | WCONTINUED);
    if (got < 0) {
      if (errno == EINTR) continue;
      ::_exit(122);
    }
    const Report changed{Report::kStatus, status};
    support::WriteAll(report_fd, AsBytes(changed));
    if (WIFEXITED(status) || WIFSIGNALED(status)) ::_exit(0);
  }
}

}  // namespace

std::vector<std::string> ProgramEnvironment(
    const std::vector<std::pair<std::string, std::string>>& settings,
    const std::optional<std::string>& term) {
  std::vector<std::string> environment;
  if (term) environment.push_back("TERM=" + *term);
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::string_view name = text.substr(0, text.find('='));
    const bool locale =
        name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_") || name == "TERM";
    if (name == "LSAN_OPTIONS") continue;
    const bool overridden = std::any_of(settings.begin(), settings.end(),
                                        [&](const auto& setting) { return setting.first == name; });
    if (!locale && !overridden) environment.emplace_back(text);
  }
  for (const auto& [name, value] : settings) {
    environment.emplace_back(name).append("=").append(value);
  }
  // Quietly: a report of the suppression used would land in the program's output.
  const bool own_leak_options =
      std::any_of(settings.begin(), settings.end(),
                  [](const auto& setting) { return setting.first == "LSAN_OPTIONS"; });
  if (!own_leak_options) {
    environment.emplace_back(
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" SHAPES_LEAK_SUPPRESSIONS);
  }
  return environment;
}

ExecVectors::ExecVectors(std::vector<std::string> arguments, std::vector<std::string> environment) {
  const std::size_t argument_count = arguments.size();
  strings_ = std::move(arguments);
  strings_.insert(strings_.end(), environment.begin(), environment.end());
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    (i < argument_count ? argv_ : envp_).push_back(strings_[i].data());
  }
  argv_.push_back(nullptr);
  envp_.push_back(nullptr);
}

int EmulatorCallbacks::PushLine(int columns, const VTermScreenCell* cells, void* user) {
  static_cast<PtySession*>(user)->scrolled_off_.push_back(CellsText(cells, columns));
  return 1;
}

PtySession::PtySession(const RunOptions& options)
    : rows_(options.rows),
      columns_(options.columns),
      answer_queries_(options.answer_queries),
      typed_ahead_(options.typed_ahead) {
  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatorCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.sb_pushline = &EmulatorCallbacks::PushLine;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
  if (!options.shown_before.empty()) ShowOnScreen(options.shown_before);

  // Everything the child needs is made here: after the fork it only makes system calls.
  std::vector<std::string> arguments{SHAPES_BINARY};
  arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
  const ExecVectors exec(std::move(arguments),
                         ProgramEnvironment(options.environment, options.term));

  std::array<int, 2> go{-1, -1};
  std::array<int, 2> reports{-1, -1};
  if (::pipe2(go.data(), O_CLOEXEC) != 0 || ::pipe2(reports.data(), O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  winsize size{};
  if (options.report_size) {
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
  }
  shell_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (shell_ < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return;
  }
  if (shell_ == 0) {
    ::close(go[1]);
    ::close(reports[0]);
    RunMiniShell(go[0], reports[1], exec.Path(), exec.Argv(), exec.Envp(), options.ignored_signals,
                 options.group);
  }
  ::close(go[0]);
  ::close(reports[1]);
  reports_ = reports[0];
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(reports_, F_SETFL, ::fcntl(reports_, F_GETFL) | O_NONBLOCK);

  // Held open for the whole session: the modes stay readable after the program is gone, and the
  // master never sees the hang-up that the last close of the slave would cause.
  const char* slave_name = ::ptsname(master_);
  slave_ = slave_name != nullptr ? ::open(slave_name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (slave_ >= 0 && options.adjust_modes) {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    options.adjust_modes(modes);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  if (slave_ < 0 || ::tcgetattr(slave_, &modes_before_) != 0) {
    ADD_FAILURE() << "slave " << (slave_name != nullptr ? slave_name : "?") << ": "
                  << std::strerror(errno);
    ::close(go[1]);
    return;
  }
  // The modes are read before the program can touch them: it starts only now.
  support::WriteAll(go[1], "g");
  ::close(go[1]);
  if (!WaitFor([this] { return program_ > 0 || reports_ < 0; }))
    ADD_FAILURE() << "the program did not start";
}

PtySession::~PtySession() {
  if (shell_ > 0) {
    if (Running()) ::kill(program_, SIGKILL);
    if (!WaitFor([this] { return reports_ < 0; })) ::kill(shell_, SIGKILL);
    int status = 0;
    while (::waitpid(shell_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (const int fd : {master_, slave_, reports_}) {
    if (fd >= 0) ::close(fd);
  }
  if (vt_ != nullptr) vterm_free(vt_);
}

void PtySession::TakeEmulatorOutput(std::string_view bytes) {
  if (!answer_queries_) return;
  to_terminal_.append(typed_ahead_);
  typed_ahead_.clear();
  to_terminal_.append(bytes);
  // The only queries the program makes are cursor position reports: "ESC [ row ; column R".
  answer_scan_.append(bytes);
  for (;;) {
    const std::size_t start = answer_scan_.find("\x1b[");
    if (start == std::string::npos) {
      answer_scan_.clear();
      return;
    }
    const std::size_t end = answer_scan_.find('R', start);
    if (end == std::string::npos) {
      answer_scan_.erase(0, start);
      return;
    }
    int row = 0;
    int column = 0;
    const std::string body = answer_scan_.substr(start + 2, end - start - 2);
    if (std::sscanf(body.c_str(), "%d;%d", &row, &column) == 2) {
      cursor_reports_.push_back({row - 1, column - 1});
    }
    answer_scan_.erase(0, end + 1);
  }
}

void PtySession::ShowOnScreen(std::string_view output) {
  vterm_input_write(vt_, output.data(), output.size());
}

void PtySession::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0)
    ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

std::string PtySession::TakeUnreadInput() {
  Pump(0);  // keys still on their way to the terminal's queue go in first
  std::string unread;
  if (slave_ < 0) return unread;
  const int flags = ::fcntl(slave_, F_GETFL);
  ::fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  char buffer[256];
  for (ssize_t n; (n = ::read(slave_, buffer, sizeof buffer)) > 0;) {
    unread.append(buffer, static_cast<std::size_t>(n));
  }
  ::fcntl(slave_, F_SETFL, flags);
  return unread;
}

void PtySession::HangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
  to_terminal_.clear();
}

void PtySession::ReadTerminal() {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(master_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // EAGAIN: all read for now
    output_.append(buffer, static_cast<std::size_t>(count));
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(count));
  }
}

void PtySession::WriteTerminal() {
  while (!to_terminal_.empty()) {
    const ssize_t written = ::write(master_, to_terminal_.data(), to_terminal_.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal's input queue is full: the program reads it later
    to_terminal_.erase(0, static_cast<std::size_t>(written));
  }
}

void PtySession::ReadReports() {
  char buffer[256];
  for (;;) {
    const ssize_t count = ::read(reports_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    if (count == 0) {
      ::close(reports_);
      reports_ = -1;
      break;
    }
    report_bytes_.append(buffer, static_cast<std::size_t>(count));
  }
  while (report_bytes_.size() >= sizeof(Report)) {
    Report report;
    std::memcpy(&report, report_bytes_.data(), sizeof report);
    report_bytes_.erase(0, sizeof report);
    if (report.kind == Report::kPid) program_ = report.value;
    if (report.kind == Report::kStatus) statuses_.push_back(report.value);
  }
}

void PtySession::Pump(int timeout_ms) {
  std::array<pollfd, 2> fds{};  // a negative fd (a session that failed to start) is skipped
  fds[0] = {master_, static_cast<short>(POLLIN | (to_terminal_.empty() ? 0 : POLLOUT)), 0};
  fds[1] = {reports_, POLLIN, 0};
  const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  if (ready <= 0) return;
  if ((fds[0].revents & POLLIN) != 0) ReadTerminal();
  WriteTerminal();  // emulator answers included, as soon as they are made
  if (fds[1].revents != 0) ReadReports();
}

bool PtySession::Type(std::string_view keys) {
  to_terminal_.append(keys);
  return WaitFor([this] { return to_terminal_.empty(); });
}

bool PtySession::WaitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds patience) {
  const Clock::time_point deadline = Clock::now() + patience;
  for (;;) {
    if (condition()) return true;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Short slices: some conditions (the terminal's modes) change without any byte to wake poll.
    Pump(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 5)));
  }
}

std::string PtySession::Row(int row) const {
  std::vector<VTermScreenCell> cells(static_cast<std::size_t>(columns_));
  for (int column = 0; column < columns_; ++column) {
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cells[static_cast<std::size_t>(column)]);
  }
  return CellsText(cells.data(), columns_);
}

Cell PtySession::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(state_, &position);
  return {position.row, position.col};
}

std::string PtySession::Dump() const {
  std::ostringstream out;
  out << "screen, cursor at " << Cursor() << ", program " << DescribeState() << ":\n";
  int last = rows_ - 1;
  while (last > 0 && Row(last).empty()) --last;
  for (int row = 0; row <= last; ++row)
    out << (row < 10 ? " " : "") << row << "|" << Row(row) << "\n";
  if (!scrolled_off_.empty()) {
    out << "scrolled off the top, oldest first:\n";
    for (const std::string& row : scrolled_off_) out << "  |" << row << "\n";
  }
  return out.str();
}

void PtySession::Signal(int signal_number) const {
  if (program_ > 0) ::kill(program_, signal_number);
}

bool PtySession::Running() const {
  if (program_ <= 0) return false;
  return statuses_.empty() || !(WIFEXITED(statuses_.back()) || WIFSIGNALED(statuses_.back()));
}

bool PtySession::Stopped() const { return !statuses_.empty() && WIFSTOPPED(statuses_.back()); }

bool PtySession::Continued() const { return !statuses_.empty() && WIFCONTINUED(statuses_.back()); }

std::optional<int> PtySession::ExitStatus() const {
  if (statuses_.empty() || !WIFEXITED(statuses_.back())) return std::nullopt;
  return WEXITSTATUS(statuses_.back());
}

std::optional<int> PtySession::TerminatingSignal() const {
  if (statuses_.empty() || !WIFSIGNALED(statuses_.back())) return std::nullopt;
  return WTERMSIG(statuses_.back());
}

bool PtySession::BlockedOnInput() const {
  if (!Running() || Stopped()) return false;
  const std::string process = "/proc/" + std::to_string(program_);
  std::ifstream stat(process + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');  // the command name may hold spaces
  if (name_end == std::string::npos || line.compare(name_end, 3, ") S") != 0) return false;
  std::ifstream wchan_file(process + "/wchan");
  std::string wchan;
  std::getline(wchan_file, wchan);
  return wchan.find("poll") != std::string::npos || wchan.find("select") != std::string::npos ||
         wchan.find("n_tty_read") != std::string::npos ||
         wchan.find("wait_woken") != std::string::npos;
}

std::string PtySession::DescribeState() const {
  if (program_ <= 0) return "not started";
  if (statuses_.empty()) return "running";
  const int status = statuses_.back();
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + ::sigabbrev_np(WTERMSIG(status));
  if (WIFSTOPPED(status)) return std::string("stopped by ") + ::sigabbrev_np(WSTOPSIG(status));
  return "continued";
}

termios PtySession::Modes() const {
  termios modes{};
  ::tcgetattr(slave_, &modes);
  return modes;
}

}  // namespace e2e
