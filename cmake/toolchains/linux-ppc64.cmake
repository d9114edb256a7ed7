# SPDX-License-Identifier: MIT
# 64-bit POWER Linux (big-endian; not a Debian release architecture, built only), with
# g++-powerpc64-linux-gnu and qemu-ppc64.
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(SHAPES_CROSS_TRIPLET powerpc64-linux-gnu)
set(SHAPES_QEMU qemu-ppc64)
set(SHAPES_DEBIAN_ARCHITECTURE ppc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
