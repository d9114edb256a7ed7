# SPDX-License-Identifier: MIT
# 32-bit x86 Linux, Debian's i686 baseline: floating point on the x87 unit, with
# g++-i686-linux-gnu and qemu-i386.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SHAPES_CROSS_TRIPLET i686-linux-gnu)
set(SHAPES_QEMU qemu-i386)
set(SHAPES_DEBIAN_ARCHITECTURE i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
