// SPDX-License-Identifier: MIT
#include "plain.h"

#include <string>
#include <vector>

namespace console::posix {
namespace {

// Backspace, space, backspace over each cell the character took.
std::string_view Erasing(const Glyph& glyph) { return glyph.Width() == 2 ? "\b\b  \b\b" : "\b \b"; }

// Runs `body` with the terminal's keys raw; the modes come back even when the body failed, and
// the first failure is the one reported.
template <typename Body>
std::error_code WithIo(Tty& tty, Body&& body) {
  if (std::error_code error = tty.EnterRaw()) return error;
  const std::error_code error = body();
  const std::error_code end = tty.LeaveRaw();
  return error ? error : end;
}

}  // namespace

void PlainConsole::Put(std::string_view text) {
  const bool utf8 = tty_.Utf8();
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool acts = c == '\r' || c == '\n' || c == '\b';
    // Bytes of a multi-byte character are taken as they come; the decoder let only whole ones in.
    const bool safe = byte >= 0x80 ? (utf8 || byte >= 0xA0) : !Unsafe({&c, 1}, utf8);
    shown += acts || safe ? c : '?';
    at_row_start_ = c == '\r' || c == '\n';
  }
  tty_.Append(shown);
}

std::error_code PlainConsole::Write(std::string_view text) {
  return WithIo(tty_, [&]() -> std::error_code {
    Put(text);
    return {};
  });
}

std::error_code PlainConsole::WriteLineEnd() {
  return WithIo(tty_, [&]() -> std::error_code {
    Put(tty_.PlainLineEnd());
    return {};
  });
}

std::error_code PlainConsole::ReadLine(std::string& line) {
  std::vector<Glyph> glyphs;
  const std::error_code error = WithIo(tty_, [&]() -> std::error_code {
    for (;;) {
      Key key;
      if (std::error_code read = tty_.ReadKey(key)) return read;
      switch (key.code) {
        case KeyCode::Char:
          if (glyphs.size() < kMaxLineLength) {
            glyphs.push_back(key.glyph);
            Put(key.glyph.View());
          }
          break;
        case KeyCode::Backspace:
          if (!glyphs.empty()) {
            Put(Erasing(glyphs.back()));
            glyphs.pop_back();
          }
          break;
        case KeyCode::Escape:
          for (; !glyphs.empty(); glyphs.pop_back()) Put(Erasing(glyphs.back()));
          break;
        case KeyCode::Redraw:
          // Back from a stop, after whatever the shell wrote: the line again, to go on with.
          for (const Glyph& glyph : glyphs) Put(glyph.View());
          break;
        case KeyCode::Enter:
        case KeyCode::EndOfInput:
          Put(tty_.PlainLineEnd());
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
