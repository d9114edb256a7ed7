# SPDX-License-Identifier: MIT
# Packages made by CPack from the install rules: on Linux a Debian package and a tarball, on
# Windows a .zip. `cpack` in a configured build tree (or the `package` workflow preset) makes them;
# scripts/package.sh makes all three and checks the .deb with lintian.
#
# The tarball is the plain install, all of it. The .deb and the .zip each take the components
# (install.cmake) that their users look for.
set(CPACK_PACKAGE_NAME shapes)
set(CPACK_PACKAGE_VENDOR "The shapes authors")
# The project has no mail address of its own yet; a real one belongs here before the .deb is
# published. Debian requires the field, and a host name with a domain in it.
set(CPACK_PACKAGE_CONTACT "The shapes authors <shapes@example.org>")
# Debian's form of a synopsis: a phrase without article or full stop, under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of run-time polymorphism, with exact float text forms")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

if(WIN32)
  # The program and what its user reads; building against realtext is done on Linux.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  # A component archive has no folder of its own unless asked; unpacked, it should not litter.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL program documentation license)
else()
  set(CPACK_GENERATOR DEB TGZ)
  # No license component: the .deb has the licence in its copyright file, and lintian reports
  # a second copy (extra-license-file).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program development documentation debian)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # shapes_1.0.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # A cross build is packaged for its target: the Debian architecture its toolchain file names,
  # and Depends from the target's libraries (packaging/cross_shlibdeps.sh stands in for
  # dpkg-shlibdeps, which would otherwise read the build machine's).
  if(CMAKE_CROSSCOMPILING)
    if(NOT SHAPES_DEBIAN_ARCHITECTURE OR NOT SHAPES_CROSS_TRIPLET)
      message(FATAL_ERROR "A cross build's toolchain file names its Debian architecture "
                          "(SHAPES_DEBIAN_ARCHITECTURE) and triplet (SHAPES_CROSS_TRIPLET)")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${SHAPES_DEBIAN_ARCHITECTURE})
    set(CPACK_SHAPES_CROSS_SHLIBDEPS ${PROJECT_SOURCE_DIR}/packaging/cross_shlibdeps.sh
        ${SHAPES_DEBIAN_ARCHITECTURE} ${SHAPES_CROSS_TRIPLET})
    set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cross_debian.cmake)
  endif()
  # Paragraphs of plain lines: CPack indents them and marks the empty line as Debian's
  # control files want.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
shapes creates a rectangle with sides 10 and 20, holds it only through the
abstract shape type, asks it for its area through that type, writes the area
as one line in a fixed scientific form and waits for Enter.

The package also carries the realtext library that makes that line: the exact
text forms of 32-bit floats, as a library with its headers, a CMake package
and a pkg-config file.]=])
  # CPack strips symbols only; Debian strips the compiler's notes too, as dh_strip does.
  set(CPACK_SHAPES_STRIP ${CMAKE_STRIP})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip_for_debian.cmake)
endif()

# CPack.cmake leaves CPACK_GENERATOR set to the source packages' generators.
set(SHAPES_PACKAGE_GENERATORS ${CPACK_GENERATOR})
include(CPack)

# The packages' tests sit with the packaging they check.
if(SHAPES_TESTS)
  add_subdirectory(tests/package)
endif()
