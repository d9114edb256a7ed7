// SPDX-License-Identifier: MIT
// Prints the console's output code page and its input mode, for the tests to see what a program
// left behind:
//
//   code_page_probe [PROGRAM.exe]
//
// Given a program, it runs it first on the same console and waits for it, living through the
// Ctrl-C that ends the program (a cmd.exe would stop its whole command line there).
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI KeepRunning(DWORD) { return TRUE; }

bool Print(const std::string& what) {
  DWORD mode = 0;
  char mode_text[16] = "none";
  if (::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode)) {
    std::snprintf(mode_text, sizeof mode_text, "0x%lx", static_cast<unsigned long>(mode));
  }
  const std::string text = what + "output code page " + std::to_string(::GetConsoleOutputCP()) +
                           "\r\n" + what + "input mode " + mode_text + "\r\n";
  DWORD written = 0;
  return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                     static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    if (!Print("before: ")) return 1;
    ::SetConsoleCtrlHandler(KeepRunning, TRUE);
    std::string command = std::string("\"") + argv[1] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process)) {
      return 2;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    DWORD written = 0;
    if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, nullptr)) return 1;
  }
  return Print("") ? 0 : 1;
}
