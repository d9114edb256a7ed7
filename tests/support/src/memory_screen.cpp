// SPDX-License-Identifier: MIT
#include "support/memory_screen.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace console {

MemoryScreen::MemoryScreen(int width, int height, Attribute attribute)
    : width_(width),
      height_(height),
      attribute_(attribute),
      cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
             CellState{Glyph(' '), attribute}) {}

void MemoryScreen::QueueText(std::string_view text) {
  for (const char c : text) keys_.push_back(Key{KeyCode::Char, Glyph(c)});
}

void MemoryScreen::Resize(int width, int height) {
  const int pushed = std::max(0, cursor_.y - (height - 1));
  std::vector<CellState> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                               CellState{Glyph(' '), attribute_});
  for (int y = 0; y < height && y + pushed < height_; ++y) {
    for (int x = 0; x < width && x < width_; ++x) {
      cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)] = Cell({x, y + pushed});
    }
  }
  cells_ = std::move(cells);
  width_ = width;
  height_ = height;
  cursor_ = {std::min(cursor_.x, width - 1), cursor_.y - pushed};
}

void MemoryScreen::FailOn(Operation operation, std::errc error, int nth) {
  failure_ = Failure{operation, error, nth};
}

std::error_code MemoryScreen::Check(Operation operation) {
  if (!failure_ || failure_->operation != operation) return {};
  if (--failure_->countdown > 0) return {};
  const std::errc error = failure_->error;
  failure_.reset();
  return std::make_error_code(error);
}

MemoryScreen::CellState& MemoryScreen::Cell(Coord cell) {
  if (cell.x < 0 || cell.x >= width_ || cell.y < 0 || cell.y >= height_) {
    throw std::out_of_range("cell outside the screen buffer");
  }
  const auto index = static_cast<std::size_t>(cell.y) * static_cast<std::size_t>(width_) +
                     static_cast<std::size_t>(cell.x);
  return cells_[index];
}

const MemoryScreen::CellState& MemoryScreen::Cell(Coord cell) const {
  return const_cast<MemoryScreen*>(this)->Cell(cell);
}

std::string MemoryScreen::Row(int y) const {
  std::string row;
  for (int x = 0; x < width_; ++x) {
    if (!Cell({x, y}).right_half) row.append(Cell({x, y}).glyph.View());
  }
  return row;
}

void MemoryScreen::BreakWide(Coord cell) {
  CellState& state = Cell(cell);
  if (state.right_half) {
    Cell({cell.x - 1, cell.y}) = {Glyph(' '), state.attribute};
    state = {Glyph(' '), state.attribute};
  } else if (state.glyph.Width() == 2) {
    Cell({cell.x + 1, cell.y}) = {Glyph(' '), state.attribute};
    state = {Glyph(' '), state.attribute};
  }
}

std::error_code MemoryScreen::BeginIo() {
  if (std::error_code error = Check(Operation::BeginIo)) return error;
  ++io_depth_;
  return {};
}

std::error_code MemoryScreen::EndIo() {
  --io_depth_;
  return Check(Operation::EndIo);
}

std::error_code MemoryScreen::GetInfo(ScreenInfo& info) {
  ++get_info_count_;
  if (std::error_code error = Check(Operation::GetInfo)) return error;
  info.window = {0, 0, width_ - 1, height_ - 1};
  info.cursor = cursor_;
  info.attribute = attribute_;
  info.wrap_may_be_pending = report_pending_wrap_ && cursor_.x == width_ - 1;
  return {};
}

std::error_code MemoryScreen::PutGlyph(Coord cell, Glyph glyph, Attribute attribute) {
  if (std::error_code error = Check(Operation::PutGlyph)) return error;
  if (glyph.Width() == 2 && cell.x + 1 >= width_) {
    throw std::out_of_range("a wide glyph split over two rows");
  }
  BreakWide(cell);
  if (glyph.Width() == 2) {
    BreakWide({cell.x + 1, cell.y});
    Cell({cell.x + 1, cell.y}) = {glyph, attribute, true};
  }
  Cell(cell) = {glyph, attribute};
  return {};
}

std::error_code MemoryScreen::SetCursor(Coord cell) {
  if (std::error_code error = Check(Operation::SetCursor)) return error;
  Cell(cell);  // throws when the device aims outside the buffer
  cursor_ = cell;
  return {};
}

std::error_code MemoryScreen::ScrollUp(const Window& window, Attribute fill) {
  if (std::error_code error = Check(Operation::ScrollUp)) return error;
  for (int y = window.top; y < window.bottom; ++y) {
    for (int x = window.left; x <= window.right; ++x) Cell({x, y}) = Cell({x, y + 1});
  }
  for (int x = window.left; x <= window.right; ++x) Cell({x, window.bottom}) = {Glyph(' '), fill};
  ++scrolls_;
  return {};
}

std::error_code MemoryScreen::ReadKey(Key& key) {
  if (std::error_code error = Check(Operation::ReadKey)) return error;
  while (!keys_.empty()) {
    const std::variant<Key, Coord, Size> next = keys_.front();
    keys_.pop_front();
    if (const Key* queued = std::get_if<Key>(&next)) {
      key = *queued;
      return {};
    }
    if (const Size* size = std::get_if<Size>(&next)) {
      Resize(size->width, size->height);
      key = {KeyCode::Resize, {}};
      return {};
    }
    const Coord moved = std::get<Coord>(next);
    cursor_ = {std::min(moved.x, width_ - 1), std::min(moved.y, height_ - 1)};
  }
  key = {KeyCode::Closed, {}};
  return {};
}

}  // namespace console
