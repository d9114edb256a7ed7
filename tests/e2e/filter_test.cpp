// SPDX-License-Identifier: MIT
// The program with standard input or output that is not a terminal: a filter that writes its
// line, reads one line and leaves the rest of the input to whoever reads next.
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "pty_session.h"
#include "support/case_name.h"
#include "support/start_setting.h"
#include "support/write_all.h"

namespace {

using support::CaseName;
using support::StartSetting;
using support::WriteAll;

const std::string kLine = " 2.000000000E+02\n";

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

Pipe MakePipe() {
  std::array<int, 2> fds{-1, -1};
  EXPECT_EQ(::pipe2(fds.data(), O_CLOEXEC), 0) << std::strerror(errno);
  return {Fd(fds[0]), Fd(fds[1])};
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

struct Spawn {
  std::vector<std::string> arguments;  // after the program's path
  std::vector<std::pair<std::string, std::string>> environment;
  std::string program = SHAPES_BINARY;
};

// Starts the program with the given descriptors as its standard input and output (-1: closed)
// and `error` as its stderr; returns its pid.
pid_t Start(const Spawn& spawn, int input, int output, int error) {
  std::vector<std::string> arguments{spawn.program};
  arguments.insert(arguments.end(), spawn.arguments.begin(), spawn.arguments.end());
  const e2e::ExecVectors exec(std::move(arguments), e2e::ProgramEnvironment(spawn.environment));

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input < 0) {
    posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  }
  if (output < 0) {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  }
  posix_spawn_file_actions_adddup2(&actions, error, STDERR_FILENO);
  // The program starts with every signal at its default action, whatever the test runner had.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int failed =
      posix_spawn(&pid, exec.Path(), &actions, &attributes, exec.Argv(), exec.Envp());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  EXPECT_EQ(failed, 0) << std::strerror(failed);
  return failed == 0 ? pid : -1;
}

// Waits for the program's end: its wait status, or none when it did not end in time (it is then
// killed).
std::optional<int> Finish(pid_t pid) {
  if (pid < 0) return std::nullopt;
  const Fd process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
  pollfd entry{process.get(), POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, static_cast<int>(e2e::kPatience.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (ready == 0) return std::nullopt;
  return status;
}

struct Outcome {
  std::optional<int> status;  // wait status
  std::string out;
  std::string err;
};

// Runs the program with `input_fd` as its stdin, its stdout and stderr on pipes read whole.
Outcome RunWithInput(int input_fd, const Spawn& spawn = {}) {
  Pipe out = MakePipe();
  Pipe err = MakePipe();
  const pid_t pid = Start(spawn, input_fd, out.write.get(), err.write.get());
  out.write.Close();
  err.write.Close();
  Outcome outcome;
  outcome.status = Finish(pid);
  outcome.out = ReadAll(out.read.get());
  outcome.err = ReadAll(err.read.get());
  return outcome;
}

// How the program's stdin is set up: a pipe holding `bytes` then end of input, or one of the
// others.
struct Input {
  enum Kind { Pipe, DevNull, Closed, Directory } kind = Pipe;
  std::string bytes;
};
Input Piped(std::string bytes) {
  Input input;
  input.bytes = std::move(bytes);
  return input;
}
Input Other(Input::Kind kind) {
  Input input;
  input.kind = kind;
  return input;
}

// How the program's stdout is set up.
enum class Output { Pipe, DevFull, Closed, PipeWithoutReader };

Outcome RunFilter(const Input& input, Output output, const Spawn& spawn = {}) {
  Outcome outcome;
  Pipe in = MakePipe();
  Fd other_input;
  int input_fd = in.read.get();
  if (input.kind == Input::Pipe) {
    EXPECT_TRUE(WriteAll(in.write.get(), input.bytes)) << std::strerror(errno);
  } else if (input.kind == Input::DevNull) {
    other_input = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    input_fd = other_input.get();
  } else if (input.kind == Input::Directory) {
    other_input = Fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    input_fd = other_input.get();
  } else {
    input_fd = -1;
  }
  in.write.Close();  // end of input after what was written
  Pipe out = MakePipe();
  Fd full;
  int output_fd = out.write.get();
  if (output == Output::DevFull) {
    full = Fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    output_fd = full.get();
  } else if (output == Output::Closed) {
    output_fd = -1;
  } else if (output == Output::PipeWithoutReader) {
    out.read.Close();
  }
  Pipe err = MakePipe();
  const pid_t pid = Start(spawn, input_fd, output_fd, err.write.get());
  out.write.Close();
  err.write.Close();
  outcome.status = Finish(pid);
  if (out.read.get() >= 0) outcome.out = ReadAll(out.read.get());
  outcome.err = ReadAll(err.read.get());
  return outcome;
}

::testing::AssertionResult ExitedWith(const Outcome& outcome, int expected) {
  if (!outcome.status)
    return ::testing::AssertionFailure() << "did not end; stderr: " << outcome.err;
  const int status = *outcome.status;
  if (WIFEXITED(status) && WEXITSTATUS(status) == expected) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (WIFEXITED(status)) {
    failure << "exit status " << WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    failure << "killed by " << ::sigabbrev_np(WTERMSIG(status));
  }
  return failure << ", expected exit status " << expected << "; stderr: " << outcome.err;
}

// --- Output and its errors -----------------------------------------------------------------------

struct FilterCase {
  std::string name;
  friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
  Input input;
  Output output;
  int status;
  std::string out;
  std::string err;
};

class Filter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(Filter, WritesTheLineReadsOneLineAndReportsWriteErrors) {
  const FilterCase& c = GetParam();
  const Outcome outcome = RunFilter(c.input, c.output);
  EXPECT_TRUE(ExitedWith(outcome, c.status));
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    E2eFilter, Filter,
    ::testing::Values(FilterCase{"PipedLineEnd", Piped("\n"), Output::Pipe, 0, kLine, ""},
                      FilterCase{"PipedLine", Piped("an answer\n"), Output::Pipe, 0, kLine, ""},
                      FilterCase{"NoInputAtAll", Other(Input::DevNull), Output::Pipe, 0, kLine, ""},
                      FilterCase{"EmptyPipe", Piped(""), Output::Pipe, 0, kLine, ""},
                      FilterCase{"LineWithoutItsEnd", Piped("abc"), Output::Pipe, 0, kLine, ""},
                      FilterCase{"LineLongerThanItKeeps", Piped(std::string(10000, 'x') + "\n"),
                                 Output::Pipe, 0, kLine, ""},
                      FilterCase{"FullDevice", Piped("\n"), Output::DevFull, 1, "",
                                 "shapes: write error: No space left on device\n"},
                      FilterCase{"ClosedOutput", Piped("\n"), Output::Closed, 1, "",
                                 "shapes: write error: Bad file descriptor\n"},
                      // Not killed by SIGPIPE: the failed write is reported like any other.
                      FilterCase{"ReaderHasGone", Piped("\n"), Output::PipeWithoutReader, 1, "",
                                 "shapes: write error: Broken pipe\n"},
                      // The line is out before the read fails.
                      FilterCase{"ClosedInput", Other(Input::Closed), Output::Pipe, 1, kLine,
                                 "shapes: read error: Bad file descriptor\n"},
                      FilterCase{"DirectoryAsInput", Other(Input::Directory), Output::Pipe, 1,
                                 kLine, "shapes: read error: Is a directory\n"}),
    CaseName<FilterCase>);

class FilterSetting : public ::testing::TestWithParam<StartSetting> {};

TEST_P(FilterSetting, ChangesNothingInTheOutput) {
  const StartSetting& c = GetParam();
  Spawn spawn;
  spawn.arguments = c.arguments;
  spawn.environment = c.environment;
  const Outcome outcome = RunFilter(Piped("\n"), Output::Pipe, spawn);
  EXPECT_TRUE(ExitedWith(outcome, 0));
  EXPECT_EQ(outcome.out, kLine);
  EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    E2eFilter, FilterSetting,
    ::testing::Values(StartSetting{"Help", {"--help"}, {}},
                      StartSetting{"TwoArguments", {"x", "y"}, {}},
                      StartSetting{"EmptyArgument", {""}, {}},
                      StartSetting{"GermanUtf8", {}, {{"LC_ALL", "de_DE.UTF-8"}}},
                      StartSetting{"PashtoUtf8", {}, {{"LC_ALL", "ps_AF.UTF-8"}}},
                      StartSetting{"GermanLatin1", {}, {{"LC_ALL", "de_DE.ISO-8859-1"}}},
                      StartSetting{"GermanNumbersOnly", {}, {{"LC_NUMERIC", "de_DE.UTF-8"}}},
                      StartSetting{"MixedCategories",
                                   {},
                                   {{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "ps_AF.UTF-8"}}},
                      StartSetting{"UnknownLocale", {}, {{"LC_ALL", "xx_YY.UTF-8"}}}),
    CaseName<StartSetting>);

// The line fits in a file limited to 16 bytes and its line end does not: with SIGXFSZ ignored
// that write fails, and the failure must be reported, not lost.
TEST(E2eFilter, LineEndPastTheFileSizeLimitIsAWriteError) {
  std::string path = ::testing::TempDir() + "shapes_e2e_XXXXXX";
  const Fd file(::mkostemp(path.data(), O_CLOEXEC));
  ASSERT_GE(file.get(), 0) << path << ": " << std::strerror(errno);
  ::unlink(path.c_str());
  Pipe in = MakePipe();
  ASSERT_TRUE(WriteAll(in.write.get(), "\n")) << std::strerror(errno);
  in.write.Close();
  Pipe err = MakePipe();
  const e2e::ExecVectors exec({SHAPES_BINARY}, e2e::ProgramEnvironment({}));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    ::dup2(in.read.get(), STDIN_FILENO);
    ::dup2(file.get(), STDOUT_FILENO);
    ::dup2(err.write.get(), STDERR_FILENO);
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16, 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execve(exec.Path(), exec.Argv(), exec.Envp());
    ::_exit(127);
  }
  err.write.Close();
  Outcome outcome;
  outcome.status = Finish(pid);
  outcome.err = ReadAll(err.read.get());
  EXPECT_TRUE(ExitedWith(outcome, 1));
  EXPECT_EQ(outcome.err, "shapes: write error: File too large\n");
  ::lseek(file.get(), 0, SEEK_SET);
  EXPECT_EQ(ReadAll(file.get()), " 2.000000000E+02");
}

// --- What is left of the input ------------------------------------------------------------------

struct Rest {
  std::string name;
  friend void PrintTo(const Rest& c, std::ostream* out) { *out << c.name; }
  std::string content;
  off_t offset;  // where the next reader of the file starts
};

class FileInput : public ::testing::TestWithParam<Rest> {};

Fd TemporaryFile(const std::string& content) {
  std::string path = ::testing::TempDir() + "shapes_e2e_XXXXXX";
  Fd file(::mkostemp(path.data(), O_CLOEXEC));
  EXPECT_GE(file.get(), 0) << path << ": " << std::strerror(errno);
  ::unlink(path.c_str());
  EXPECT_TRUE(WriteAll(file.get(), content)) << std::strerror(errno);
  ::lseek(file.get(), 0, SEEK_SET);
  return file;
}

// The program's stdin shares the open file description with the test, so the test sees the
// offset the program left.
TEST_P(FileInput, OffsetIsPutBackJustAfterTheLineEnd) {
  const Rest& c = GetParam();
  const Fd file = TemporaryFile(c.content);
  const Outcome outcome = RunWithInput(file.get());
  EXPECT_TRUE(ExitedWith(outcome, 0));
  EXPECT_EQ(outcome.out, kLine);
  EXPECT_EQ(::lseek(file.get(), 0, SEEK_CUR), c.offset);
  EXPECT_EQ(ReadAll(file.get()), c.content.substr(static_cast<std::size_t>(c.offset)));
}

INSTANTIATE_TEST_SUITE_P(
    E2eFilter, FileInput,
    ::testing::Values(
        Rest{"ShortLine", "first\nrest\n", 6}, Rest{"EmptyLine", "\nrest\n", 1},
        Rest{"LineWithoutItsEnd", "only", 4}, Rest{"EmptyFile", "", 0},
        // Files are read in blocks; these put the line end across, at and just past a block's end.
        Rest{"LineLongerThanABlock", std::string(5000, 'x') + "\nrest\n", 5001},
        Rest{"LineEndIsTheLastByteOfABlock", std::string(4095, 'x') + "\nrest\n", 4096},
        Rest{"LineEndIsTheFirstByteOfTheNextBlock", std::string(4096, 'x') + "\nrest\n", 4097}),
    CaseName<Rest>);

TEST(E2eFilter, NextCommandReadsTheRestOfAFile) {
  const Fd file = TemporaryFile("first\nrest\n");
  Spawn shell;
  shell.program = "/bin/sh";
  shell.arguments = {"-c", "\"$0\" && cat", SHAPES_BINARY};
  const Outcome outcome = RunWithInput(file.get(), shell);
  EXPECT_TRUE(ExitedWith(outcome, 0));
  EXPECT_EQ(outcome.out, kLine + "rest\n");
}

// A pipe cannot be sought back: the program must not read past the line end.
TEST(E2eFilter, RestOfAPipeIsLeftInThePipe) {
  Pipe in = MakePipe();
  ASSERT_TRUE(WriteAll(in.write.get(), "first\nrest\n")) << std::strerror(errno);
  in.write.Close();
  const Outcome outcome = RunWithInput(in.read.get());
  EXPECT_TRUE(ExitedWith(outcome, 0));
  EXPECT_EQ(outcome.out, kLine);
  EXPECT_EQ(ReadAll(in.read.get()), "rest\n");
}

// --- Only one side a terminal
// ----------------------------------------------------------------------

struct Terminal {
  Fd master;
  Fd slave;
};

Terminal OpenTerminal() {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0) << std::strerror(errno);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return {Fd(master), Fd(slave)};
}

// Both have to be a terminal for the line editor; with one a terminal the program is a filter
// and leaves the terminal's modes alone.
TEST(E2eFilter, InputFromATerminalWithOutputToAPipe) {
  Terminal terminal = OpenTerminal();
  termios before{};
  ASSERT_EQ(::tcgetattr(terminal.slave.get(), &before), 0);
  ASSERT_TRUE(WriteAll(terminal.master.get(), "typed\nnext\n")) << std::strerror(errno);
  const Outcome outcome = RunWithInput(terminal.slave.get());
  EXPECT_TRUE(ExitedWith(outcome, 0));
  EXPECT_EQ(outcome.out, kLine);
  termios after{};
  ASSERT_EQ(::tcgetattr(terminal.slave.get(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  // Only the first line was taken from the terminal.
  ::fcntl(terminal.slave.get(), F_SETFL, O_NONBLOCK);
  char rest[64] = {};
  EXPECT_EQ(::read(terminal.slave.get(), rest, sizeof rest), 5);
  EXPECT_EQ(std::string(rest), "next\n");
}

TEST(E2eFilter, InputFromAPipeWithOutputToATerminal) {
  Terminal terminal = OpenTerminal();
  Pipe in = MakePipe();
  ASSERT_TRUE(WriteAll(in.write.get(), "\n")) << std::strerror(errno);
  in.write.Close();
  Pipe err = MakePipe();
  const pid_t pid = Start({}, in.read.get(), terminal.slave.get(), err.write.get());
  err.write.Close();
  const std::optional<int> status = Finish(pid);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadAll(err.read.get());
  // Plain text, no cursor query or other control sequence; the terminal turns "\n" into "\r\n".
  ::fcntl(terminal.master.get(), F_SETFL, O_NONBLOCK);
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + e2e::kPatience;
  while (shown.size() < kLine.size() + 1 && std::chrono::steady_clock::now() < deadline) {
    pollfd entry{terminal.master.get(), POLLIN, 0};
    if (::poll(&entry, 1, 5) <= 0) continue;
    char buffer[256];
    const ssize_t count = ::read(terminal.master.get(), buffer, sizeof buffer);
    if (count > 0) shown.append(buffer, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(shown, " 2.000000000E+02\r\n");
}

}  // namespace
