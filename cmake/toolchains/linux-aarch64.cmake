# SPDX-License-Identifier: MIT
# 64-bit Arm Linux (little-endian), with g++-aarch64-linux-gnu and qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SHAPES_CROSS_TRIPLET aarch64-linux-gnu)
set(SHAPES_QEMU qemu-aarch64)
set(SHAPES_DEBIAN_ARCHITECTURE arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
