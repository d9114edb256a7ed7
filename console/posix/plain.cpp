// SPDX-License-Identifier: MIT
#include "plain.h"

#include <vector>

namespace console::posix {
namespace {

// Backspace, space, backspace over each cell the character took.
void EraseLast(Terminal& terminal, const Glyph& glyph) {
  const std::string_view back = glyph.Width() == 2 ? "\b\b" : "\b";
  const std::string_view blank = glyph.Width() == 2 ? "  " : " ";
  terminal.PutPlain(back);
  terminal.PutPlain(blank);
  terminal.PutPlain(back);
}

// Runs `body` with the terminal's keys raw; the modes come back even when the body failed, and
// the first failure is the one reported.
template <typename Body>
std::error_code WithIo(Terminal& terminal, Body&& body) {
  if (std::error_code error = terminal.BeginIo()) return error;
  const std::error_code error = body();
  const std::error_code end = terminal.EndIo();
  return error ? error : end;
}

}  // namespace

std::error_code PlainConsole::Write(std::string_view text) {
  return WithIo(terminal_, [&]() -> std::error_code {
    terminal_.PutPlain(text);
    return {};
  });
}

std::error_code PlainConsole::WriteLineEnd() {
  return WithIo(terminal_, [&]() -> std::error_code {
    terminal_.PutPlain(terminal_.PlainLineEnd());
    return {};
  });
}

std::error_code PlainConsole::ReadLine(std::string& line) {
  std::vector<Glyph> glyphs;
  const std::error_code error = WithIo(terminal_, [&]() -> std::error_code {
    for (;;) {
      Key key;
      if (std::error_code read = terminal_.ReadKey(key)) return read;
      switch (key.code) {
        case KeyCode::Char:
          if (glyphs.size() < kMaxLineLength) {
            glyphs.push_back(key.glyph);
            terminal_.PutPlain(key.glyph.View());
          }
          break;
        case KeyCode::Backspace:
          if (!glyphs.empty()) {
            EraseLast(terminal_, glyphs.back());
            glyphs.pop_back();
          }
          break;
        case KeyCode::Escape:
          for (; !glyphs.empty(); glyphs.pop_back()) EraseLast(terminal_, glyphs.back());
          break;
        case KeyCode::Redraw:
          // Back from a stop, after whatever the shell wrote: the line again, to go on with.
          for (const Glyph& glyph : glyphs) terminal_.PutPlain(glyph.View());
          break;
        case KeyCode::Enter:
        case KeyCode::EndOfInput:
          terminal_.PutPlain(terminal_.PlainLineEnd());
          return {};
        case KeyCode::Closed:
          return {};
        default:
          break;  // nothing to move over on a terminal that cannot address its cursor
      }
    }
  });
  line.clear();
  for (const Glyph& glyph : glyphs) line.append(glyph.View());
  return error;
}

}  // namespace console::posix
