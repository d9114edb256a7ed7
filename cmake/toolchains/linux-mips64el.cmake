# SPDX-License-Identifier: MIT
# 64-bit MIPS Linux (little-endian, N64 ABI), with g++-mips64el-linux-gnuabi64 and qemu-mips64el.
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(SHAPES_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(SHAPES_QEMU qemu-mips64el)
set(SHAPES_DEBIAN_ARCHITECTURE mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
