// SPDX-License-Identifier: MIT
// Parameterised cases are named by their own `name` field, so a failure names the case rather
// than its index.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace support {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
}

}  // namespace support
