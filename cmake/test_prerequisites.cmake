# SPDX-License-Identifier: MIT
# Whether the tests can be built here. SHAPES_BUILD_TESTS is AUTO by default: the tests are
# configured when this is the top-level project and what they need is found, and skipped with
# one line saying what would enable them otherwise. ON insists on them, and fails with that line.
set(SHAPES_BUILD_TESTS AUTO CACHE STRING "Build the tests: AUTO (when what they need is found), ON or OFF")
set_property(CACHE SHAPES_BUILD_TESTS PROPERTY STRINGS AUTO ON OFF)

# shapes_tests_not_built(<text>): says which tests are left out and why, in a status line, or
# as an error when SHAPES_BUILD_TESTS=ON insists on them.
function(shapes_tests_not_built text)
  if(SHAPES_BUILD_TESTS STREQUAL "ON")
    message(FATAL_ERROR "${text}; SHAPES_BUILD_TESTS=ON needs them")
  endif()
  message(STATUS "${text}")
endfunction()

# shapes_check_test_prerequisites(<result>): sets <result> to TRUE when the tests are to be built.
function(shapes_check_test_prerequisites result)
  set(${result} FALSE PARENT_SCOPE)
  if(SHAPES_BUILD_TESTS STREQUAL "AUTO")
    if(NOT PROJECT_IS_TOP_LEVEL)
      return()
    endif()
  elseif(NOT SHAPES_BUILD_TESTS)
    return()
  endif()

  set(missing)      # what is not found, for the message
  set(packages)     # the Debian packages that bring it
  if(CMAKE_CROSSCOMPILING)
    # No GoogleTest is packaged for the target: it is built from its sources with the target's
    # compiler.
    set(SHAPES_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
    if(NOT EXISTS ${SHAPES_GOOGLETEST_SOURCE}/CMakeLists.txt)
      list(APPEND missing "GoogleTest sources")
      list(APPEND packages googletest)
    endif()
  else()
    find_package(GTest QUIET)
    if(NOT TARGET GTest::gtest OR NOT TARGET GTest::gmock)
      list(APPEND missing "GoogleTest and GoogleMock")
      list(APPEND packages libgtest-dev libgmock-dev)
    endif()
  endif()

  if(WIN32)
    # The Windows programs run under wine, in a terminal made by tmux.
    find_program(SHAPES_WINE NAMES wine64 wine PATHS /usr/lib/wine)
    if(NOT SHAPES_WINE)
      list(APPEND missing wine)
      list(APPEND packages wine wine64)
    endif()
    find_program(SHAPES_TMUX tmux)
    if(NOT SHAPES_TMUX)
      list(APPEND missing tmux)
      list(APPEND packages tmux)
    endif()
  else()
    if(CMAKE_CROSSCOMPILING)
      # The target's programs run under the emulator the toolchain file names (qemu-user).
      list(GET CMAKE_CROSSCOMPILING_EMULATOR 0 emulator)
      find_program(SHAPES_EMULATOR_PROGRAM ${emulator})
      if(NOT SHAPES_EMULATOR_PROGRAM)
        list(APPEND missing ${emulator})
        list(APPEND packages qemu-user)
      endif()
    else()
      # The end-to-end tests read the program's terminal with libvterm; they are not built for
      # another processor (tests/e2e/CMakeLists.txt).
      find_package(PkgConfig QUIET)
      if(PKG_CONFIG_FOUND)
        pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
      endif()
      if(NOT TARGET PkgConfig::VTERM)
        list(APPEND missing libvterm)
        list(APPEND packages libvterm-dev pkg-config)
      endif()
    endif()
  endif()
  # The locales the separator tests switch to, and the one wine takes a double-byte code page
  # from, are made from the system's locale sources by the build machine's localedef, in the
  # target's byte order.
  find_program(SHAPES_LOCALEDEF localedef)
  if(NOT SHAPES_LOCALEDEF OR NOT EXISTS /usr/share/i18n/locales/de_DE)
    list(APPEND missing "locale sources")
    list(APPEND packages locales)
  endif()

  if(missing)
    list(JOIN missing ", " missing_text)
    list(JOIN packages " " packages_text)
    shapes_tests_not_built("Tests not built: ${missing_text} not found (Debian packages: ${packages_text})")
    return()
  endif()
  set(${result} TRUE PARENT_SCOPE)
endfunction()
