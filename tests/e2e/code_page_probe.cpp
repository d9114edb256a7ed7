// SPDX-License-Identifier: MIT
// Prints the console's output code page, for the tests to see what a program left behind.
#include <windows.h>

#include <string>

int main() {
  const std::string text = "output code page " + std::to_string(::GetConsoleOutputCP()) + "\r\n";
  DWORD written = 0;
  return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
                     static_cast<DWORD>(text.size()), &written, nullptr)
             ? 0
             : 1;
}
