# SPDX-License-Identifier: MIT
# Linux on another processor with Debian's cross compilers (g++-<triplet>), the programs run on
# the build machine by qemu-user. Included by the toolchain file of each target, which sets
# CMAKE_SYSTEM_PROCESSOR, SHAPES_CROSS_TRIPLET, SHAPES_QEMU (the qemu-user program's name) and
# SHAPES_DEBIAN_ARCHITECTURE (what its .deb is for: armhf and armel share a processor).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${SHAPES_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SHAPES_CROSS_TRIPLET}-g++)

# The target's C library and headers (libc6-dev-<arch>-cross) sit under /usr/<triplet>.
set(CMAKE_FIND_ROOT_PATH /usr/${SHAPES_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the target's programs through qemu; -L is where a dynamically
# linked one finds the target's loader. The loader then looks in its own standard directories
# and in the build machine's /etc/ld.so.cache, which can name a C library of the same processor
# that is not the target's (this machine's 32-bit x86 one, in /lib32, for i386, which hung);
# LD_LIBRARY_PATH, read before both, points it at the target's own. test_prerequisites.cmake
# checks qemu is there before any test relies on it.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SHAPES_QEMU} -L /usr/${SHAPES_CROSS_TRIPLET}
  -E LD_LIBRARY_PATH=/usr/${SHAPES_CROSS_TRIPLET}/lib)
