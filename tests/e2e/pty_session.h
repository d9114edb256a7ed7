// SPDX-License-Identifier: MIT
// Runs the shapes program on a pseudo-terminal read by a real terminal emulator (libvterm), so a
// test sees the screen a user would see and types keys the way a terminal sends them.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <termios.h>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace e2e {

// How long any wait may take before the test gives up: a guard against hangs, never a measure
// of speed.
inline constexpr std::chrono::milliseconds kPatience{10000};

struct Cell {
  int row = 0;
  int column = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Cell& cell) {
    return out << "(row " << cell.row << ", column " << cell.column << ')';
  }
};

// Where the program runs among the terminal's process groups.
enum class Group {
  Foreground,  // its own group, in the terminal's foreground, as a job-control shell runs it
  Background,  // its own group, not in the foreground (`shapes &`)
  // The group of the session's leader, which no shell controls (tmux new 'shapes', script -c):
  // the kernel discards the stop signals sent to it.
  Orphaned,
};

struct RunOptions {
  std::vector<std::string> arguments;
  // Added to the program's environment; see ProgramEnvironment.
  std::vector<std::pair<std::string, std::string>> environment;
  int rows = 24;
  int columns = 80;
  // False: the terminal reports a window of 0x0, as one that never had its size set.
  bool report_size = true;
  // Output on the screen before the program starts, as a shell would have left it.
  std::string shown_before;
  // False: the terminal never answers the program's queries, as some terminals do not.
  bool answer_queries = true;
  // Keys the user types while the program starts: they reach the terminal's input just ahead of
  // the answer to the program's first query, while it waits for that answer.
  std::string typed_ahead;
  // Changes the terminal's modes before the program starts, to what a user may have set.
  std::function<void(termios&)> adjust_modes;
  // The terminal's name in TERM, for the emulator's kind; none: TERM unset.
  std::optional<std::string> term = "xterm";
  // Signals the program is started with ignored, as nohup does; the rest have their defaults.
  std::vector<int> ignored_signals;
  Group group = Group::Foreground;
};

// The environment a run of the program gets: the test's own without its locale variables (LANG,
// LANGUAGE, LC_*) and TERM, so that only the settings named here decide the locale, then
// `settings`, TERM as `term` says, and the leak checker's suppression of a known glibc leak (see
// lsan_suppressions.txt).
std::vector<std::string> ProgramEnvironment(
    const std::vector<std::pair<std::string, std::string>>& settings,
    const std::optional<std::string>& term = std::nullopt);

// The argument and environment vectors for exec, with the strings they point into. Made before a
// fork, so that the child needs no allocation.
class ExecVectors {
 public:
  ExecVectors(std::vector<std::string> arguments, std::vector<std::string> environment);
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;
  const char* Path() const { return strings_.front().c_str(); }
  char* const* Argv() const { return argv_.data(); }
  char* const* Envp() const { return envp_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

class PtySession {
 public:
  explicit PtySession(const RunOptions& options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Sends `keys` as typed on the terminal; returns once all of them are in the terminal's input
  // queue (false when they could not be delivered in time).
  [[nodiscard]] bool Type(std::string_view keys);
  // Puts output on the screen as another program on the same terminal would (a shell while the
  // program is stopped).
  void ShowOnScreen(std::string_view output);
  // Gives the window a new size, as a user dragging its edge would: the emulator takes it, and
  // the terminal tells the program with SIGWINCH.
  void Resize(int rows, int columns);
  // Closes the terminal, as a window closed by its user: the program's terminal hangs up.
  void HangUp();
  // What is still in the terminal's input queue, for the next reader, taken from it.
  std::string TakeUnreadInput();
  // Every byte the program wrote to the terminal, in order.
  const std::string& Output() const { return output_; }
  // Keeps the terminal running until `condition` holds; false when it did not within `patience`.
  [[nodiscard]] bool WaitFor(const std::function<bool()>& condition,
                             std::chrono::milliseconds patience = kPatience);

  // The text of a screen row, trailing blanks cut.
  std::string Row(int row) const;
  Cell Cursor() const;
  // Every row and the cursor, for failure messages.
  std::string Dump() const;
  // Rows that scrolled off the top of the screen, oldest first, trailing blanks cut.
  const std::vector<std::string>& ScrolledOff() const { return scrolled_off_; }
  // The cursor positions the emulator reported in answer to the program's queries, in order.
  const std::vector<Cell>& CursorReports() const { return cursor_reports_; }

  // The program's process (its own process group, in the foreground of the terminal).
  pid_t Pid() const { return program_; }
  void Signal(int signal_number) const;
  bool Running() const;    // started and not ended (a stopped program is still running)
  bool Stopped() const;    // its last state change was a stop
  bool Continued() const;  // its last state change was a resume after a stop
  std::optional<int> ExitStatus() const;
  std::optional<int> TerminatingSignal() const;
  // Asleep in a wait for input (poll, select or a terminal read), as the kernel reports it.
  bool BlockedOnInput() const;
  // The last wait status seen, in words, for failure messages.
  std::string DescribeState() const;

  // The terminal's modes now, and as they were before the program started.
  termios Modes() const;
  const termios& ModesBefore() const { return modes_before_; }

 private:
  // Moves bytes between the terminal, the emulator and the process reports, waiting at most
  // `timeout_ms` for any of them.
  void Pump(int timeout_ms);
  void ReadTerminal();
  void WriteTerminal();
  void ReadReports();
  void TakeEmulatorOutput(std::string_view bytes);
  friend struct EmulatorCallbacks;

  int rows_;
  int columns_;
  bool answer_queries_;
  std::string typed_ahead_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int master_ = -1;
  int slave_ = -1;
  int reports_ = -1;  // read end of the mini shell's reports
  pid_t shell_ = -1;
  pid_t program_ = -1;
  std::vector<int> statuses_;
  std::string to_terminal_;   // keys and emulator answers not yet written to the terminal
  std::string answer_scan_;   // emulator output not yet parsed for cursor reports
  std::string report_bytes_;  // partial report records from the mini shell
  std::vector<Cell> cursor_reports_;
  std::vector<std::string> scrolled_off_;
  std::string output_;
  termios modes_before_{};
};

}  // namespace e2e
