# SPDX-License-Identifier: MIT
# 64-bit RISC-V Linux (RV64GC), with g++-riscv64-linux-gnu and qemu-riscv64.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SHAPES_CROSS_TRIPLET riscv64-linux-gnu)
set(SHAPES_QEMU qemu-riscv64)
set(SHAPES_DEBIAN_ARCHITECTURE riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
