// SPDX-License-Identifier: MIT
// An independent reference for the two text forms of realtext, built only from the standard
// library's exact conversions and from plain edits of their text. It shares no code with
// realtext: a fault common to both would need the C++ library's to_chars to have it too, and
// the test run checks to_chars against the C library's printf on a sample.
#pragma once

#include <cstddef>
#include <cstdint>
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

  void Append(std::string_view text);
  void PushBack(char c) { Append(std::string_view(&c, 1)); }
  void PopBack() { --size_; }
  char Back() const { return chars_[size_ - 1]; }
  // The position of the first `c` from `from` on, or npos.
  std::size_t Find(char c, std::size_t from = 0) const;
  void Erase(std::size_t at, std::size_t count);
  void Insert(std::size_t at, std::string_view text);
  void Truncate(std::size_t size) { size_ = size; }

  static constexpr std::size_t npos = std::string_view::npos;

 private:
  char chars_[kCapacity] = {};
  std::size_t size_ = 0;
};

// The default form of a binary32 bit pattern, any of the 2^32: the sign from the sign bit,
// then std::to_chars(double, scientific, 9) of the exact value widened to double, its 'e' in
// upper case. to_chars is specified to give printf's "%.9E" digits, which round the exact
// binary value once, ties to the even digit. Non-finite patterns never reach a conversion or
// any floating-point operation, so a signalling NaN raises nothing. Independent of the locale.
// Throws std::logic_error if the text is not of the expected shape.
Text DefaultText(std::uint32_t bits);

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
