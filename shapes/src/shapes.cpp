// SPDX-License-Identifier: MIT
#include "shapes/shapes.h"

namespace shapes {

std::unique_ptr<TRectangle> TRectangle::Create(Single Side_A, Single Side_B) {
  return std::unique_ptr<TRectangle>(new TRectangle(Side_A, Side_B));
}

std::string TRectangle::Print() const {
  return "Rectangle: " + realtext::FloatToStr(SideA) + " " + realtext::FloatToStr(SideB);
}

Single TRectangle::GetArea() const { return SideA * SideB; }

}  // namespace shapes
