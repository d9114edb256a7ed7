# SPDX-License-Identifier: MIT
# 64-bit Windows with Debian's mingw-w64. The -posix compilers are the ones whose C++ library has
# std::thread and std::mutex (the default -win32 ones have neither in GCC 12).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Everything linked in, so an .exe needs only the system's own DLLs (KERNEL32, msvcrt); with
# only -static-libgcc -static-libstdc++ it would still import libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
