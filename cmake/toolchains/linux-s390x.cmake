# SPDX-License-Identifier: MIT
# IBM Z Linux (64-bit, big-endian), with g++-s390x-linux-gnu and qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SHAPES_CROSS_TRIPLET s390x-linux-gnu)
set(SHAPES_QEMU qemu-s390x)
set(SHAPES_DEBIAN_ARCHITECTURE s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
