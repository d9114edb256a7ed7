// SPDX-License-Identifier: MIT
// Turns the bytes a terminal sends into keys and cursor reports. Pure: it is fed bytes and the
// time that passes between them, and owns no file or clock, so every case can be tested.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

// The terminal's answer to a cursor position query; 1-based, as sent.
struct CursorReport {
  int row = 0;
  int column = 0;
  friend bool operator==(const CursorReport&, const CursorReport&) = default;
};

class KeyDecoder {
 public:
  enum class Encoding { Utf8, SingleByte };
  // The cells a character takes on the screen: 1 or 2, or 0 for a combining or zero-width
  // character, or -1 for one that cannot be shown. Only those of 1 or 2 are taken: a character
  // of no width would change the one before it on the screen and not in the line, so the
  // cursor and the edits would leave the screen's step.
  using CellWidth = int (*)(char32_t);

  struct Options {
    Encoding encoding = Encoding::Utf8;
    CellWidth cell_width = nullptr;  // none: every printable character takes one cell
    // An Escape byte followed by nothing for this long is the Escape key, not the start of a
    // sequence. Terminals send a sequence's bytes together, well inside this.
    std::chrono::milliseconds escape_timeout{50};
  };

  // Longest escape sequence kept while it is incomplete; longer ones are dropped whole.
  static constexpr std::size_t kMaxSequence = 32;
  // Decoded keys waiting to be taken; past this, new ones are dropped.
  static constexpr std::size_t kMaxKeys = 4096;

  KeyDecoder() : KeyDecoder(Options{}) {}
  explicit KeyDecoder(Options options) : options_(options) {}

  // Decodes what the bytes complete; restarts the idle time.
  void Feed(std::string_view bytes);
  // Reports time passed since the last byte; resolves a partial sequence once it is old enough.
  void Elapse(std::chrono::milliseconds elapsed);
  // How long the caller may wait for more bytes before it must call Elapse; none when no
  // partial sequence is waiting.
  std::optional<std::chrono::milliseconds> TimeLeft() const;

  // The keys, in the order they were typed.
  std::optional<Key> Next();
  // Whether a key that ends a line (Enter, or the end of input) is among those waiting: what
  // comes after it is the next reader's, not to be read.
  bool HoldsLineEnd() const;
  // The latest cursor report, handed out once and apart from the keys: keys typed while a
  // report is awaited stay queued for the editor, in order.
  std::optional<CursorReport> TakeCursorReport();

 private:
  enum class Parse { Done, NeedMore };
  // Consumes one complete unit from the front of pending_, emitting at most one event.
  Parse ParseOne(bool flush);
  Parse ParseEscape(bool flush);
  Parse ParseUtf8(bool flush);
  void Drain(bool flush);
  void Emit(Key key);
  void EmitKey(KeyCode code) { Emit(Key{code, {}}); }

  Options options_;
  std::string pending_;
  std::deque<Key> keys_;
  std::optional<CursorReport> report_;
  std::chrono::milliseconds idle_{0};
  bool discarding_ = false;  // inside an overlong sequence, dropping bytes up to its final byte
};

}  // namespace console
