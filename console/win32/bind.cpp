// SPDX-License-Identifier: MIT
#include <windows.h>

#include <memory>

#include "console/console.h"
#include "console_screen.h"
#include "screen_device.h"
#include "stream.h"

namespace console {
namespace {

using win32::ConsoleScreen;
using win32::ScreenDevice;

// Ctrl-C and Ctrl-Break end the process, from a thread of the system's own; the console must not
// keep the code page it shows, or the input mode it has, while a line is read.
BOOL WINAPI OnControlEvent(DWORD) {
  win32::RestoreConsole();
  return FALSE;  // and on to the default handler, which ends the process
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode);
}

}  // namespace

std::error_code Bind(std::unique_ptr<Console>& bound) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  // GetConsoleMode, not _isatty: the C library calls any character device a tty, NUL included.
  if (IsConsole(input) && IsConsole(output)) {
    ::SetConsoleCtrlHandler(OnControlEvent, TRUE);
    auto console = std::make_unique<ScreenDevice<ConsoleScreen>>(input, output);
    if (std::error_code error = console->Bind()) return error;
    bound = std::move(console);
    return {};
  }
  bound = std::make_unique<win32::StreamConsole>(input, output);
  return {};
}

void EmergencyRestore() noexcept { win32::RestoreConsole(); }

}  // namespace console
