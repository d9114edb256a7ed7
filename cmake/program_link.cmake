# SPDX-License-Identifier: MIT
# How the shapes program is linked.
#
# A run of the program is mostly its start-up, and linked against the shared libraries that is
# mostly the dynamic loader mapping and relocating them: about twice a plain C program's time and
# peak memory. The program is therefore linked statically by default (a static PIE where the
# code is position-independent, keeping address-space randomisation); docs/benchmarks.md has the
# figures. A static glibc can load the converters of only a few character sets; the separator
# capture needs none for ASCII and single-byte encodings, so no locale loses its separator for it.
#
#   static   everything linked in (the default)
#   runtime  only the C++ runtime linked in; libc and libm shared
#   shared   an ordinary dynamic program, as a distribution packages it
#
# A shared realtext (BUILD_SHARED_LIBS) cannot go into a static program, and the sanitizer
# runtimes link only dynamically, so both make `shared` the default.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

if(BUILD_SHARED_LIBS OR SHAPES_SANITIZE)
  set(shapes_default_link shared)
else()
  set(shapes_default_link static)
endif()
set(SHAPES_PROGRAM_LINK ${shapes_default_link} CACHE STRING "How shapes is linked: static, runtime or shared")
set_property(CACHE SHAPES_PROGRAM_LINK PROPERTY STRINGS static runtime shared)
if(NOT SHAPES_PROGRAM_LINK MATCHES "^(static|runtime|shared)$")
  message(FATAL_ERROR "SHAPES_PROGRAM_LINK is '${SHAPES_PROGRAM_LINK}'; it takes static, runtime or shared")
endif()
if(NOT WIN32 AND NOT SHAPES_PROGRAM_LINK STREQUAL "shared")
  if(BUILD_SHARED_LIBS)
    message(FATAL_ERROR "SHAPES_PROGRAM_LINK=${SHAPES_PROGRAM_LINK} needs a static realtext: "
                        "BUILD_SHARED_LIBS=ON goes with SHAPES_PROGRAM_LINK=shared")
  endif()
  if(SHAPES_SANITIZE)
    message(FATAL_ERROR "The sanitizer runtimes link only dynamically: SHAPES_SANITIZE=ON goes with "
                        "SHAPES_PROGRAM_LINK=shared")
  endif()
endif()

check_cxx_source_compiles("#ifndef __pie__\n#error not PIE\n#endif\nint main() {}" SHAPES_CODE_IS_PIE)
if(SHAPES_CODE_IS_PIE)
  check_linker_flag(CXX -static-pie SHAPES_LINKS_STATIC_PIE)
endif()

# shapes_link_statically(target): links an executable fully statically, as a static PIE where
# the code is position-independent, else plainly static.
function(shapes_link_statically target)
  if(SHAPES_LINKS_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# shapes_link_program(target): links the program as SHAPES_PROGRAM_LINK says. On Windows the
# toolchain file links everything in already, so the .exe needs only the system's DLLs.
function(shapes_link_program target)
  if(WIN32)
    return()
  endif()
  if(SHAPES_PROGRAM_LINK STREQUAL "static")
    shapes_link_statically(${target})
  elseif(SHAPES_PROGRAM_LINK STREQUAL "runtime")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc LINKER:--gc-sections)
  endif()
endfunction()
