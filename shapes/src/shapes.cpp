// SPDX-License-Identifier: MIT
#include "shapes/shapes.h"

#include "runtime/runtime.h"

namespace shapes {

std::unique_ptr<TRectangle> TRectangle::Create(Single Side_A, Single Side_B) {
  return std::unique_ptr<TRectangle>(new TRectangle(Side_A, Side_B));
}

std::string TRectangle::Print() const {
  return "Rectangle: " + realtext::FloatToStr(SideA) + " " + realtext::FloatToStr(SideB);
}

// The product is stored as a single before anything reads it. Where the multiply runs on the
// x87 unit (the i386 build), it is exact in the unit's wider register, and that store is what
// rounds it to single precision, once, and raises overflow; whoever looks at the area then sees
// the rounded value, and the flags say what it raised. Elsewhere the store costs a load.
Single TRectangle::GetArea() const {
  const volatile Single area = SideA * SideB;
  runtime::CheckProduct(SideA, SideB, area);
  return area;
}

}  // namespace shapes
