# SPDX-License-Identifier: MIT
# 32-bit MIPS Linux (little-endian), with g++-mipsel-linux-gnu and qemu-mipsel.
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(SHAPES_CROSS_TRIPLET mipsel-linux-gnu)
set(SHAPES_QEMU qemu-mipsel)
set(SHAPES_DEBIAN_ARCHITECTURE mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
