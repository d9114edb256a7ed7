# SPDX-License-Identifier: MIT
# 32-bit Arm Linux with the soft-float ABI (ARMv5TE: no floating-point unit, so neither traps
# nor flags), with g++-arm-linux-gnueabi and qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SHAPES_CROSS_TRIPLET arm-linux-gnueabi)
set(SHAPES_QEMU qemu-arm)
set(SHAPES_DEBIAN_ARCHITECTURE armel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
