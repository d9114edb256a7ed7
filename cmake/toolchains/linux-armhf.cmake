# SPDX-License-Identifier: MIT
# 32-bit Arm Linux with the hard-float ABI (ARMv7, VFPv3-D16), with g++-arm-linux-gnueabihf and
# qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SHAPES_CROSS_TRIPLET arm-linux-gnueabihf)
set(SHAPES_QEMU qemu-arm)
set(SHAPES_DEBIAN_ARCHITECTURE armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
