// SPDX-License-Identifier: MIT
// An independent reference for the two text forms of realtext: the default form's digits by
// exact whole-number arithmetic, the general form by plain edits of that text. It shares no
// code with realtext, and the test run holds its digits to both the C++ library's to_chars and
// the C library's printf on a sample, so that a fault common to it and realtext would have to
// be in those two as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace reference {

// A text of at most 24 characters, kept in place so that the exhaustive check allocates
// nothing per pattern.
class Text {
 public:
  static constexpr std::size_t kCapacity = 24;

  std::string_view view() const { return {chars_, size_}; }
  std::size_t size() const { return size_; }
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }

  void Append(std::string_view text) { Insert(size_, text); }
  void PushBack(char c) { Append(std::string_view(&c, 1)); }
  void PopBack() { --size_; }
  char Back() const { return chars_[size_ - 1]; }
  // The edits are plain loops, here to be inlined, rather than calls of memchr and memmove:
  // on 24 characters at most, a call's set-up costs more than the work, and the exhaustive
  // check makes several edits of every pattern's texts.

  // The position of the first `c` from `from` on, or npos.
  std::size_t Find(char c, std::size_t from = 0) const {
    for (std::size_t i = from; i < size_; ++i) {
      if (chars_[i] == c) return i;
    }
    return npos;
  }
  void Erase(std::size_t at, std::size_t count) {
    for (std::size_t i = at; i + count < size_; ++i) chars_[i] = chars_[i + count];
    size_ -= count;
  }
  void Insert(std::size_t at, std::string_view text) {
    if (size_ + text.size() > kCapacity) throw std::logic_error("reference text too long");
    for (std::size_t i = size_; i > at; --i) chars_[i - 1 + text.size()] = chars_[i - 1];
    for (std::size_t i = 0; i < text.size(); ++i) chars_[at + i] = text[i];
    size_ += text.size();
  }
  void Truncate(std::size_t size) { size_ = size; }

  static constexpr std::size_t npos = std::string_view::npos;

 private:
  char chars_[kCapacity] = {};
  std::size_t size_ = 0;
};

// The default form of a binary32 bit pattern, any of the 2^32: the sign from the sign bit,
// then the exact value m * 2^e rounded once to ten significant digits, ties to the even digit,
// in whole numbers only (products of up to 256 bits, shifts, one 128-bit division), as
// "d.dddddddddE+dd". Non-finite patterns never reach any arithmetic on floating-point values,
// so nothing raises a floating-point exception. Independent of the locale.
Text DefaultText(std::uint32_t bits);

// The same form from std::to_chars(double, scientific, 9) of the value widened exactly to
// double, its 'e' in upper case: to_chars is specified to give printf's "%.9E" digits. What
// the test run holds DefaultText to, with printf. Throws std::logic_error if the text is not of
// the expected shape.
Text ToCharsDefaultText(std::uint32_t bits);

// The same form from the C library's printf("%.9E"), in the "C" locale whatever the caller's:
// what the test run compares DefaultText with.
Text PrintfDefaultText(std::uint32_t bits);

// The general form, made by applying the six edit steps to `default_form`, which must be a
// text DefaultText returned; `separator` replaces the decimal point.
Text GeneralText(std::string_view default_form, char separator);

// The same as strings.
std::string ReferenceDefault(std::uint32_t bits);
std::string GeneralFromDefault(std::string_view default_form, char separator);
std::string ReferenceGeneral(std::uint32_t bits, char separator);

}  // namespace reference
