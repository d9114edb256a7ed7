# SPDX-License-Identifier: MIT
# 32-bit PowerPC Linux (big-endian; built only: glibc's feenableexcept uses an instruction that
# no qemu-ppc model has), with g++-powerpc-linux-gnu and qemu-ppc.
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(SHAPES_CROSS_TRIPLET powerpc-linux-gnu)
set(SHAPES_QEMU qemu-ppc)
set(SHAPES_DEBIAN_ARCHITECTURE powerpc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
