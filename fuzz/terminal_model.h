// SPDX-License-Identifier: MIT
// A terminal as the POSIX backend's output reaches it, for the terminal fuzz target to judge that
// output by: where a terminal with automatic wrapping has its cursor, and a reader of the bytes
// that fails on anything but the text and the few sequences the backend may send. Every
// character counts as one cell.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "text.h"

namespace fuzz {

// A cell, 0-based.
struct Cell {
  int row = 0;
  int column = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The terminal's own cursor, as a terminal with automatic wrapping moves it: what a truthful
// cursor report says.
class TrueCursor {
 public:
  void Place(Cell cell) { cell_ = cell; }
  void Resize(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    Clamp();
    pending_ = false;
  }
  Cell Where() const { return cell_; }

  void Character() {
    if (pending_) {
      cell_.column = 0;
      Down();
    }
    if (cell_.column == columns_ - 1) {
      pending_ = true;
    } else {
      ++cell_.column;
    }
  }
  void Position(int row, int column) {
    cell_ = {row, column};
    Clamp();
  }
  void Index() {
    Down();
    pending_ = false;
  }
  void CarriageReturn() {
    cell_.column = 0;
    pending_ = false;
  }
  void LineFeed() { Down(); }
  void Backspace() {
    if (!pending_ && cell_.column > 0) --cell_.column;
    pending_ = false;
  }

 private:
  void Down() { cell_.row = std::min(cell_.row + 1, rows_ - 1); }
  void Clamp() {
    cell_ = {std::clamp(cell_.row, 0, rows_ - 1), std::clamp(cell_.column, 0, columns_ - 1)};
    pending_ = false;
  }

  Cell cell_;
  int columns_ = 1;
  int rows_ = 1;
  bool pending_ = false;
};

// Reads the terminal's output as a terminal would, and fails on anything but the text and the
// sequences this backend may send:
//   CUP  ESC [ row ; column H   inside the window as last read; the far corner only to measure
//   IND  ESC D                  on the bottom line
//   DSR  ESC [ 6 n              the cursor position query
// or, once the console writes plain text, on anything but text, its line end and its erasing.
class OutputChecker {
 public:
  explicit OutputChecker(bool utf8) : utf8_(utf8) {}

  TrueCursor& Terminal() { return terminal_; }

  // The window's size as the backend has just read it; 0 by 0 when it could not be read, and
  // every position is then taken.
  void SizeRead(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
  }
  // From now on the console writes plain text; `crlf`: its line end is written as CR LF, else
  // as LF, to which the terminal adds the CR.
  void Plain(bool crlf) {
    plain_ = true;
    crlf_ = crlf;
  }
  // After a failed write the rest of a sequence may be missing: stop reading.
  void Abandon() { abandoned_ = true; }

  // A cursor report goes to the backend: it may take it for where the cursor is, and its moves
  // are judged again from the next cursor position on, unless it said where the backend has it.
  // An answer to the query before a measurement is where the cursor is to be put back.
  void Reported(std::optional<Cell> cell) {
    if (!cell || !Matches(*cell)) Forget();
    // Any report after the query may be its answer: the backend takes the last of those that
    // came together, a late answer to an earlier query coming first, and where that group ends
    // depends on its reads. A sequence a report begins with ESC, so it also ends anything
    // half-read before it.
    if (cell) {
      answers_.push_back(*cell);
    } else {
      answer_unknown_ = true;
    }
    half_read_ = false;
  }
  // Bytes that may hold anything went to the backend: with ESC among them they may hold a report,
  // or the start of one that later bytes complete.
  void Received(std::string_view bytes) {
    const bool escape = bytes.find('\x1b') != std::string_view::npos;
    if (escape || half_read_) Reported(std::nullopt);
    half_read_ = escape;
  }

  void Take(std::string_view bytes) {
    if (abandoned_) return;
    for (const char c : bytes) TakeByte(static_cast<unsigned char>(c));
  }

  // `cut_short`: the terminal went away or a call failed, maybe in the middle of a measurement.
  void CheckComplete(bool cut_short) const {
    if (abandoned_) return;
    Require(state_ == State::Text && character_.empty(),
            "the output ends with no sequence or character half-written");
    Require(cut_short || (!corner_ && !put_back_), "a measurement puts the cursor back");
  }

 private:
  enum class State { Text, Escape, Csi, Erasing, Erased, LineEnd };

  // The far corner, ESC [ 9999 ; 9999 H: past the bottom-right corner of any window.
  static constexpr Cell kPastTheCorner{9998, 9998};

  bool Matches(Cell reported) const {
    if (!row_ || !column_) return false;
    const int column = columns_ > 0 ? std::min(*column_, columns_ - 1) : *column_;
    return reported == Cell{*row_, column};
  }
  void Forget() {
    row_.reset();
    column_.reset();
  }

  void TakeByte(unsigned char byte) {
    switch (state_) {
      case State::Text:
        return plain_ ? TakePlain(byte) : TakeText(byte);
      case State::Escape:
        if (byte == '[') {
          state_ = State::Csi;
          parameters_.clear();
          return;
        }
        Require(byte == 'D', "ESC starts only a CSI sequence or an index");
        state_ = State::Text;
        return Index();
      case State::Csi:
        if ((byte >= '0' && byte <= '9') || byte == ';') {
          parameters_ += static_cast<char>(byte);
          Require(parameters_.size() <= 16, "a sequence's parameters stay short");
          return;
        }
        state_ = State::Text;
        if (byte == 'H') return CursorPosition();
        if (byte == 'J' || byte == 'K') {
          Require(parameters_.empty(), "an erase is to the end of the row or the window");
          return NotMeasuring();
        }
        Require(byte == 'n' && parameters_ == "6",
                "the only CSI sequences are the cursor position, its query and the erases");
        return Query();
      case State::Erasing:
        Require(byte == ' ', "a backspace is followed by a space");
        state_ = State::Erased;
        return;
      case State::Erased:
        Require(byte == '\b', "backspace and space are followed by a backspace");
        terminal_.Backspace();
        state_ = State::Text;
        return;
      case State::LineEnd:
        Require(byte == '\n', "a carriage return is followed by a line feed");
        terminal_.LineFeed();
        state_ = State::Text;
        on_line_ = 0;
        return;
    }
  }

  // A whole character, or the start of one; false for a byte that is neither.
  bool TakeCharacter(unsigned char byte) {
    if (character_.empty() && !(utf8_ && byte >= 0x80)) {
      if (!Printable(byte)) return false;
      Shown();
      return true;
    }
    character_ += static_cast<char>(byte);
    const std::size_t length = Utf8Length(static_cast<unsigned char>(character_[0]));
    Require(length > 1, "a character starts with a lead byte");
    if (character_.size() < length) return true;
    Require(IsText(character_, true), "text is whole, printable characters");
    character_.clear();
    Shown();
    return true;
  }

  void TakeText(unsigned char byte) {
    if (TakeCharacter(byte)) return;
    Require(byte == 0x1b, "no control byte is written but ESC");
    state_ = State::Escape;
  }

  void TakePlain(unsigned char byte) {
    if (TakeCharacter(byte)) return;
    switch (byte) {
      case '\b':
        Require(on_line_ > 0, "an erase takes back a character echoed on the line");
        terminal_.Backspace();
        --on_line_;
        state_ = State::Erasing;
        return;
      case '\r':
        Require(crlf_, "where the terminal adds the CR, a line end is LF alone");
        terminal_.CarriageReturn();
        state_ = State::LineEnd;
        return;
      case '\n':
        Require(!crlf_, "a line end is CR LF");
        terminal_.CarriageReturn();
        terminal_.LineFeed();
        on_line_ = 0;
        return;
      default:
        Fail("plain text has no control sequence or control byte");
    }
  }

  // One character shown: the cursor moves right, into a pending wrap after the last column, from
  // which the next character goes to the start of the row below by the terminal's own wrap.
  void Shown() {
    NotMeasuring();
    terminal_.Character();
    ++on_line_;
    if (!column_) return;
    Require(columns_ == 0 || *column_ <= columns_, "no character lands past the right edge");
    if (columns_ != 0 && *column_ == columns_) {
      column_ = 0;
      if (row_ && rows_ != 0) row_ = std::min(*row_ + 1, rows_ - 1);
    }
    ++*column_;
  }

  // Nothing comes between the far corner and its query, nor between the answer and the move
  // that puts the cursor back.
  void NotMeasuring() const {
    Require(!corner_, "the far corner is followed by the cursor query");
    Require(!put_back_, "a measurement puts the cursor back at once");
  }

  void CursorPosition() {
    const std::size_t split = parameters_.find(';');
    Require(split != std::string::npos && split > 0 && split + 1 < parameters_.size() &&
                parameters_.find(';', split + 1) == std::string::npos,
            "a cursor position has a row and a column");
    const Cell cell{std::stoi(parameters_.substr(0, split)) - 1,
                    std::stoi(parameters_.substr(split + 1)) - 1};
    Require(!corner_, "the far corner is followed by the cursor query");
    terminal_.Position(cell.row, cell.column);
    if (put_back_) {
      // Where the terminal reported the cursor before the measurement, when that is known; in its
      // own numbers, so a 0 it sent (which means 1) is sent back.
      put_back_ = false;
      Require(!expected_back_ || expected_back_->empty() ||
                  std::find(expected_back_->begin(), expected_back_->end(), cell) !=
                      expected_back_->end(),
              "a measurement puts the cursor back where it was reported");
      row_ = cell.row;
      column_ = cell.column;
      return;
    }
    Require(cell.row >= 0 && cell.column >= 0, "a cursor position counts from 1");
    if (cell == kPastTheCorner) {
      Require(columns_ == 0, "the far corner is sent only when the size could not be read");
      corner_ = true;
      expected_back_.reset();
      if (!answer_unknown_) expected_back_ = answers_;
      Forget();
      return;
    }
    Require(rows_ == 0 || (cell.row < rows_ && cell.column < columns_),
            "a cursor position lies inside the window");
    row_ = cell.row;
    column_ = cell.column;
  }

  void Query() {
    Require(!put_back_, "a measurement puts the cursor back at once");
    put_back_ = corner_;
    corner_ = false;
    answers_.clear();
    answer_unknown_ = false;
  }

  void Index() {
    NotMeasuring();
    terminal_.Index();
    if (row_ && rows_ != 0) {
      Require(*row_ == rows_ - 1, "an index is sent on the bottom line, where it scrolls");
    }
    if (column_ && columns_ != 0) {
      Require(*column_ < columns_, "an index is sent with no wrap pending");
    }
  }

  bool utf8_;
  TrueCursor terminal_;
  int columns_ = 0;
  int rows_ = 0;
  bool plain_ = false;
  bool crlf_ = false;
  bool abandoned_ = false;
  State state_ = State::Text;
  std::string parameters_;
  std::string character_;
  std::optional<int> row_;     // where the backend has the cursor, once a position said so
  std::optional<int> column_;  // the same; the window's width while a wrap is pending
  int on_line_ = 0;            // characters shown since the last line end
  // Measuring: the far corner was sent, then its query; where the cursor is to go back.
  bool corner_ = false;
  bool put_back_ = false;
  std::optional<std::vector<Cell>> expected_back_;  // any of these; empty: no answer came
  // The reports since the latest query, and whether one of them could say anything (as is taken
  // before any query).
  std::vector<Cell> answers_;
  bool answer_unknown_ = true;
  bool half_read_ = false;  // the backend may hold the start of a sequence
};

}  // namespace fuzz
