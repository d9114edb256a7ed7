# SPDX-License-Identifier: MIT
# 64-bit POWER Linux (little-endian), with g++-powerpc64le-linux-gnu and qemu-ppc64le.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(SHAPES_CROSS_TRIPLET powerpc64le-linux-gnu)
set(SHAPES_QEMU qemu-ppc64le)
set(SHAPES_DEBIAN_ARCHITECTURE ppc64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
