// SPDX-License-Identifier: MIT
// The key decoder fed any bytes with any gaps between them.
//
// Input: one byte of options (bit 0: single-byte encoding, bit 1: a cell test that refuses some
// characters, bit 2: keys left queued until the end, bits 3 to 7: the Escape time-out in steps
// of 8 ms), then bytes to feed. 0xFF followed by a byte N is a gap of N ms (0xFF 0xFF feeds 0xFF).
//
// Checked: every character handed out is a whole, printable one that passes the cell test; the
// decoder never makes up the keys that only a screen sends; the key queue stays bounded; a
// cursor report is handed out once; the time left never exceeds the time-out and is gone once a
// time-out has passed; and after a pause, printable text that nothing precedes comes through
// exactly as typed.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"
#include "fuzz_input.h"
#include "text.h"

namespace {

using console::Key;
using console::KeyCode;
using console::KeyDecoder;
using std::chrono::milliseconds;

constexpr unsigned char kGap = 0xFF;

// The cell widths of the fuzzed decoder: Greek letters take none (so they are refused), the
// common CJK ideographs two, everything else one, so that every answer is seen.
int GreekNoneIdeographsTwo(char32_t code) {
  if (code >= 0x370 && code <= 0x3FF) return 0;
  if (code >= 0x4E00 && code <= 0x9FFF) return 2;
  return 1;
}

class Harness {
 public:
  explicit Harness(std::uint8_t options) : options_(MakeOptions(options)), decoder_(options_) {
    hoard_ = (options & 4) != 0;
  }

  void Feed(std::string_view bytes) {
    // After a pause, with nothing half-read, printable text is taken as it is typed.
    const bool fresh = !hoard_ && idle_ >= options_.escape_timeout && !decoder_.TimeLeft();
    bool printable = true;
    for (const char c : bytes)
      printable = printable && fuzz::PrintableAscii(static_cast<unsigned char>(c));
    decoder_.Feed(bytes);
    idle_ = milliseconds{0};
    CheckTimeLeft(false);
    if (hoard_) return;
    const std::string taken = TakeText();
    if (fresh && printable && !decoder_.TimeLeft()) {
      fuzz::Require(taken == bytes, "printable text after a pause comes through as typed");
    }
  }

  void Elapse(milliseconds gap) {
    decoder_.Elapse(gap);
    idle_ += gap;
    CheckTimeLeft(true);
    if (!hoard_) TakeText();
  }

  void Finish() {
    Elapse(options_.escape_timeout);
    TakeText();
  }

 private:
  static KeyDecoder::Options MakeOptions(std::uint8_t bits) {
    KeyDecoder::Options options;
    options.encoding =
        (bits & 1) != 0 ? KeyDecoder::Encoding::SingleByte : KeyDecoder::Encoding::Utf8;
    if ((bits & 2) != 0) options.cell_width = GreekNoneIdeographsTwo;
    options.escape_timeout = milliseconds{(bits >> 3) * 8};
    return options;
  }

  void CheckTimeLeft(bool elapsed) {
    const std::optional<milliseconds> left = decoder_.TimeLeft();
    if (!left) return;
    fuzz::Require(*left >= milliseconds{0} && *left <= options_.escape_timeout,
                  "the time left lies within the Escape time-out");
    fuzz::Require(!elapsed || idle_ < options_.escape_timeout,
                  "nothing stays half-read once the time-out has passed");
  }

  void CheckCharacter(const Key& key) {
    const std::string_view bytes = key.glyph.View();
    if (options_.encoding == KeyDecoder::Encoding::SingleByte) {
      fuzz::Require(bytes.size() == 1, "a single-byte character is one byte");
      const auto byte = static_cast<unsigned char>(bytes[0]);
      fuzz::Require(fuzz::Printable(byte), "a single-byte character is printable");
      return;
    }
    const std::optional<char32_t> code = fuzz::DecodeOne(bytes);
    fuzz::Require(code.has_value(), "a character is one whole, valid UTF-8 sequence");
    fuzz::Require(fuzz::Printable(*code), "a character is printable");
    const int width = options_.cell_width != nullptr ? options_.cell_width(*code) : 1;
    fuzz::Require(width == 1 || width == 2, "a character taken takes one or two cells");
    fuzz::Require(key.glyph.Width() == width, "a character carries its own cell width");
  }

  // Takes every queued key and the cursor report, checks each, and hands back the characters
  // among them.
  std::string TakeText() {
    std::string text;
    if (decoder_.TakeCursorReport()) {
      fuzz::Require(!decoder_.TakeCursorReport(), "a cursor report is handed out once");
      text += '\x1b';  // not text: spoils an expected run of it
    }
    std::size_t count = 0;
    while (std::optional<Key> key = decoder_.Next()) {
      ++count;
      fuzz::Require(count <= KeyDecoder::kMaxKeys, "the key queue stays bounded");
      fuzz::Require(key->code != KeyCode::Redraw && key->code != KeyCode::Resize &&
                        key->code != KeyCode::Closed,
                    "the decoder hands out only keys that bytes stand for");
      if (key->code == KeyCode::Char) {
        CheckCharacter(*key);
        text += key->glyph.View();
      } else {
        text += '\x1b';
      }
    }
    return text;
  }

  KeyDecoder::Options options_;
  KeyDecoder decoder_;
  bool hoard_ = false;
  milliseconds idle_{1'000'000};  // long before the first byte
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input(data, size);
  Harness harness(input.Byte());
  std::string chunk;
  while (!input.Empty()) {
    const std::uint8_t byte = input.Byte();
    if (byte != kGap) {
      chunk += static_cast<char>(byte);
      continue;
    }
    const std::uint8_t gap = input.Byte();
    if (gap == kGap) {
      chunk += static_cast<char>(kGap);
      continue;
    }
    if (!chunk.empty()) harness.Feed(chunk);
    chunk.clear();
    harness.Elapse(milliseconds{gap});
  }
  if (!chunk.empty()) harness.Feed(chunk);
  harness.Finish();
  return 0;
}
