// SPDX-License-Identifier: MIT
// The shape hierarchy: an abstract shape that describes itself and tells its area, and the
// rectangle that implements both.
#pragma once

#include <memory>
#include <string>

#include "realtext/realtext.h"

namespace shapes {

using realtext::Single;

class TShape {
 public:
  // Slot order is part of the design: Print first, GetArea second.
  virtual std::string Print() const = 0;
  virtual Single GetArea() const = 0;

 protected:
  TShape() = default;
  TShape(const TShape&) = default;
  TShape& operator=(const TShape&) = default;
  // Shapes are never released through the abstract type, so the base needs no virtual
  // destructor; keeping it protected makes a delete through TShape* a compile error.
  ~TShape() = default;
};

class TRectangle final : public TShape {
 public:
  // Stores the sides as given, whatever their values: zero, negative, infinite or NaN.
  static std::unique_ptr<TRectangle> Create(Single Side_A, Single Side_B);

  // "Rectangle: " followed by the general text forms of the two sides, separated by a space.
  std::string Print() const override;
  // One single-precision multiplication. Under the program's floating-point traps an overflow
  // or an invalid product (infinity times zero) raises instead of returning.
  Single GetArea() const override;

 private:
  TRectangle(Single Side_A, Single Side_B) : SideA(Side_A), SideB(Side_B) {}

  Single SideA;
  Single SideB;
};

}  // namespace shapes
