# SPDX-License-Identifier: MIT
# Packages made by CPack from the install rules: on Linux the Debian packages and a tarball, on
# Windows a .zip. `cpack` in a configured build tree (or the `package` workflow preset) makes them;
# scripts/package.sh makes them all, checks the .debs with lintian and that a second build makes
# the same bytes.
#
# The tarball is the plain install, all of it. The .zip takes the components (install.cmake)
# that a Windows user looks for. The .debs are split as Debian splits a library: the program,
# the shared library, and the files to build against it (packaging/README.md says why).
set(CPACK_PACKAGE_NAME shapes)
set(CPACK_PACKAGE_VENDOR "The shapes authors")
# The project has no mail address of its own yet; a real one belongs here before the .debs are
# published. Debian requires the field, and a host name with a domain in it.
set(CPACK_PACKAGE_CONTACT "The shapes authors <shapes@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/[.]git/")

if(WIN32)
  # The program and what its user reads; building against realtext is done on Linux.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "demonstration of run-time polymorphism, with exact float text forms")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  # A component archive has no folder of its own unless asked; unpacked, it should not litter.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENTS_ALL program library documentation license)
else()
  set(CPACK_GENERATOR DEB TGZ)
  # One .deb per group of components. No license component: each .deb has the licence in its
  # copyright file, and lintian reports a second copy (extra-license-file).
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENT_PROGRAM_GROUP program_package)
  set(CPACK_COMPONENT_DOCUMENTATION_GROUP program_package)
  set(CPACK_COMPONENTS_ALL program documentation development)
  # The shared library's package, when the build has one to put in it; the development files'
  # .so link is of this very library.
  if(TARGET realtext_shared OR BUILD_SHARED_LIBS)
    list(APPEND CPACK_COMPONENTS_ALL library)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${SHAPES_DEBIAN_LIBRARY_PACKAGE} (= ${PROJECT_VERSION})")
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # shapes_1.1.0_amd64.deb, librealtext1_1.1.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SOURCE shapes)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

  set(CPACK_DEBIAN_PROGRAM_PACKAGE_PACKAGE_NAME ${SHAPES_DEBIAN_PROGRAM_PACKAGE})
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${SHAPES_DEBIAN_LIBRARY_PACKAGE})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${SHAPES_DEBIAN_DEVELOPMENT_PACKAGE})
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  # The shlibs file tells dpkg-shlibdeps of a program linked against librealtext.so.1 to make it
  # depend on this version of librealtext1 or a later one: within a soname the ABI only grows.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # CPack calls ldconfig from maintainer scripts of its own; Debian wants the ldconfig trigger
  # instead, which debian_library_trigger.cmake puts in their place.
  set(CPACK_SHAPES_LIBRARY_PACKAGE ${SHAPES_DEBIAN_LIBRARY_PACKAGE})
  set(CPACK_SHAPES_LIBRARY_TRIGGERS ${PROJECT_SOURCE_DIR}/packaging/debian/librealtext/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/debian_library_trigger.cmake)

  # Each package's own synopsis and description. The common summary is left at CPack's
  # default, which CPackDeb does not put in front of them.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  # Paragraphs of plain lines: CPack indents them and marks the empty line as Debian's control
  # files want.
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_DESCRIPTION [=[
demonstration of run-time polymorphism, with exact float text forms
shapes creates a rectangle with sides 10 and 20, holds it only through the
abstract shape type, asks it for its area through that type, writes the area
as one line in a fixed scientific form and waits for Enter.]=])
  # No double quotes: CPack writes the text into its configuration file as it is.
  set(realtext_description [=[
realtext writes 32-bit IEEE 754 floats in two fixed decimal text forms, exact
for every bit pattern: a 16-character scientific form, as in 2.000000000E+02,
and the shortest general form, as in 200, 0.1000000015 or 1E10. It writes one
value at a time, or many at once with AVX2 and AVX-512 where the processor
has them.]=])
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "exact text forms of 32-bit floats - shared library
${realtext_description}

This package holds the shared library.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "exact text forms of 32-bit floats - development files
${realtext_description}

This package holds the headers (C++17 or later), the static library, the
CMake package and the pkg-config file; both link the shared library.")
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
