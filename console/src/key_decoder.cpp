// SPDX-License-Identifier: MIT
#include "console/key_decoder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace console {
namespace {

constexpr char kEscape = '\x1b';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// CSI parameters: numbers separated by ';', an empty one counting as 0.
std::vector<int> Parameters(std::string_view text) {
  std::vector<int> values{0};
  for (const char c : text) {
    if (c == ';') {
      values.push_back(0);
    } else if (c >= '0' && c <= '9' && values.back() < 100000) {
      values.back() = values.back() * 10 + (c - '0');
    }
  }
  return values;
}

std::optional<KeyCode> CursorKey(char final_byte) {
  switch (final_byte) {
    case 'C':
      return KeyCode::Right;
    case 'D':
      return KeyCode::Left;
    case 'H':
      return KeyCode::Home;
    case 'F':
      return KeyCode::End;
    default:
      return std::nullopt;  // Up, Down and the rest have no use in a one-line editor
  }
}

// "CSI n ~" keys, in both the VT220 and the rxvt numbering of Home and End.
std::optional<KeyCode> TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyCode::Home;
    case 4:
    case 8:
      return KeyCode::End;
    case 3:
      return KeyCode::Delete;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes) {
  idle_ = std::chrono::milliseconds{0};
  for (const char byte : bytes) {
    pending_.push_back(byte);
    Drain(false);
  }
}

void KeyDecoder::Elapse(std::chrono::milliseconds elapsed) {
  idle_ += elapsed;
  if (idle_ < options_.escape_timeout) return;
  // A pause ends a runaway sequence as it ends a short one: what is typed after it is new keys.
  discarding_ = false;
  if (!pending_.empty()) Drain(true);
}

std::optional<std::chrono::milliseconds> KeyDecoder::TimeLeft() const {
  if (pending_.empty() && !discarding_) return std::nullopt;
  return idle_ >= options_.escape_timeout ? std::chrono::milliseconds{0}
                                          : options_.escape_timeout - idle_;
}

std::optional<Key> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyDecoder::HoldsLineEnd() const {
  return std::any_of(keys_.begin(), keys_.end(), [](const Key& key) {
    return key.code == KeyCode::Enter || key.code == KeyCode::EndOfInput;
  });
}

std::optional<CursorReport> KeyDecoder::TakeCursorReport() { return std::exchange(report_, {}); }

void KeyDecoder::Emit(Key key) {
  if (keys_.size() < kMaxKeys) keys_.push_back(key);
}

void KeyDecoder::Drain(bool flush) {
  while (!pending_.empty() && ParseOne(flush) == Parse::Done) {
  }
}

KeyDecoder::Parse KeyDecoder::ParseOne(bool flush) {
  const auto byte = static_cast<unsigned char>(pending_.front());
  if (discarding_) {
    if (byte >= 0x20 && byte <= 0x7E) {
      pending_.erase(0, 1);
      discarding_ = byte <= 0x3F;  // the final byte ends the sequence
      return Parse::Done;
    }
    discarding_ = false;  // anything else cannot belong to it: decode it normally
  }
  if (byte == static_cast<unsigned char>(kEscape)) return ParseEscape(flush);
  if (byte >= 0x80 && options_.encoding == Encoding::Utf8) return ParseUtf8(flush);
  pending_.erase(0, 1);
  switch (byte) {
    case '\r':
    case '\n':
      EmitKey(KeyCode::Enter);
      break;
    case 0x7F:
    case 0x08:
      EmitKey(KeyCode::Backspace);
      break;  // terminals send either
    case 0x04:
      EmitKey(KeyCode::EndOfInput);
      break;  // Ctrl-D
    default:
      // Other control bytes, and the C1 range of 8-bit sets, are never taken as text.
      if ((byte >= 0x20 && byte < 0x7F) || byte >= 0xA0)
        Emit(Key{KeyCode::Char, Glyph(static_cast<char>(byte))});
      break;
  }
  return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseEscape(bool flush) {
  if (pending_.size() == 1) {
    if (!flush) return Parse::NeedMore;
    pending_.clear();
    EmitKey(KeyCode::Escape);
    return Parse::Done;
  }
  const char introducer = pending_[1];
  if (introducer == '[' || introducer == 'O') {
    // CSI: parameter bytes 0x30-0x3F, intermediate bytes 0x20-0x2F, one final byte 0x40-0x7E.
    // SS3: exactly one byte after "ESC O".
    std::size_t i = 2;
    if (introducer == '[') {
      while (i < pending_.size() && pending_[i] >= 0x20 && pending_[i] <= 0x3F) ++i;
    }
    if (i == pending_.size()) {
      if (pending_.size() > kMaxSequence) {
        pending_.clear();  // a runaway sequence: drop it whole rather than grow
        discarding_ = introducer == '[';
        return Parse::Done;
      }
      if (!flush) return Parse::NeedMore;
      // Timed out inside a sequence: the user pressed Escape and then typed the rest.
      pending_.erase(0, 1);
      EmitKey(KeyCode::Escape);
      return Parse::Done;
    }
    const char final_byte = pending_[i];
    const std::string_view parameters = std::string_view(pending_).substr(2, i - 2);
    if (final_byte < 0x40 || final_byte > 0x7E) {
      pending_.erase(0, i);  // malformed: drop what was read, then go on from the odd byte
      return Parse::Done;
    }
    std::optional<KeyCode> key;
    if (introducer == '[' && final_byte == '~') {
      key = TildeKey(Parameters(parameters).front());
    } else if (introducer == '[' && final_byte == 'R') {
      const std::vector<int> values = Parameters(parameters);
      if (values.size() == 2) report_ = CursorReport{values[0], values[1]};
    } else {
      key = CursorKey(final_byte);  // all that SS3 brings
    }
    pending_.erase(0, i + 1);
    if (key) EmitKey(*key);
    return Parse::Done;
  }
  if (introducer == kEscape) {
    pending_.erase(0, 1);  // Escape pressed twice: the first is complete
    EmitKey(KeyCode::Escape);
    return Parse::Done;
  }
  // Escape followed by a character: an Alt combination, which the editor does not use.
  pending_.erase(0, 1);
  if (static_cast<unsigned char>(pending_.front()) < 0x80) pending_.erase(0, 1);
  return Parse::Done;
}

KeyDecoder::Parse KeyDecoder::ParseUtf8(bool flush) {
  const auto lead = static_cast<unsigned char>(pending_.front());
  std::size_t length = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    pending_.erase(0, 1);  // not a lead byte
    return Parse::Done;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == pending_.size()) {
      if (!flush) return Parse::NeedMore;
      pending_.erase(0, i);  // cut short: drop the fragment
      return Parse::Done;
    }
    const auto byte = static_cast<unsigned char>(pending_[i]);
    if (!IsContinuation(byte)) {
      pending_.erase(0, i);  // broken: drop it and read on from the byte that broke it
      return Parse::Done;
    }
    code = (code << 6) | (byte & 0x3Fu);
  }
  const std::string_view bytes = std::string_view(pending_).substr(0, length);
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool invalid = overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF);
  const bool control = code < 0xA0;  // the C1 controls, U+0080 to U+009F
  const int width = options_.cell_width != nullptr ? options_.cell_width(code) : 1;
  if (!invalid && !control && (width == 1 || width == 2))
    Emit(Key{KeyCode::Char, Glyph::FromBytes(bytes, width)});
  pending_.erase(0, length);
  return Parse::Done;
}

}  // namespace console
