# SPDX-License-Identifier: MIT
# What `cmake --install` puts where: the program, the realtext library with its headers, a CMake
# package and a pkg-config file for it, the man page and the documents.
#
# Each rule belongs to a component, so that a package can take a part of the install:
#
#   program        the executable (and a shared realtext, which it needs at run time), man page
#   development    the realtext library, its headers, CMake package, pkg-config file and manual
#   documentation  README.md, CHANGELOG.md and the benchmark figures
#   license        LICENSE
#   debian         the Debian copyright file and changelog.gz; left out of a plain install, as
#                  only the .deb wants them (see packaging.cmake)
#
# A plain `cmake --install` installs all but the last.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SHAPES_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/realtext)
set(SHAPES_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# A Windows user unpacks the .zip and finds the documents at its top, next to bin/.
if(WIN32)
  set(SHAPES_DOC_DIR .)
else()
  set(SHAPES_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS shapes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

install(TARGETS realtext
  EXPORT realtextTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT program NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT realtextTargets
  NAMESPACE realtext::
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(cmake/install/realtextConfig.cmake.in
  ${PROJECT_BINARY_DIR}/realtextConfig.cmake
  INSTALL_DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR})
# Within a major version the library keeps its interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/realtextConfig.cmake ${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR}
  COMPONENT development)

# The .pc file finds its prefix from where it lies, so an install moved with DESTDIR or to
# another prefix at install time still points at itself.
file(RELATIVE_PATH SHAPES_PC_TO_PREFIX /${SHAPES_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" SHAPES_PC_TO_PREFIX "${SHAPES_PC_TO_PREFIX}")
configure_file(cmake/install/realtext.pc.in ${PROJECT_BINARY_DIR}/realtext.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/realtext.pc DESTINATION ${SHAPES_PKGCONFIG_DIR} COMPONENT development)

# The man page carries the version; installed compressed, as man reads it and Debian wants it.
# gzip -n leaves the name and time out of the header, so the same page makes the same bytes.
configure_file(docs/shapes.1.in ${PROJECT_BINARY_DIR}/shapes.1 @ONLY)
find_program(SHAPES_GZIP gzip)
if(SHAPES_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/shapes.1.gz
    COMMAND ${SHAPES_GZIP} -9nc ${PROJECT_BINARY_DIR}/shapes.1 > ${PROJECT_BINARY_DIR}/shapes.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/shapes.1
    COMMENT "Compressing the man page")
  add_custom_target(man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/shapes.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/shapes.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
elseif(NOT WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/shapes.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()

install(FILES README.md CHANGELOG.md DESTINATION ${SHAPES_DOC_DIR} COMPONENT documentation)
install(FILES LICENSE DESTINATION ${SHAPES_DOC_DIR} COMPONENT license)
install(FILES docs/realtext.md DESTINATION ${SHAPES_DOC_DIR} COMPONENT development)
# The figures are of the Linux program and its link.
if(NOT WIN32)
  install(FILES docs/benchmarks.md DESTINATION ${SHAPES_DOC_DIR} COMPONENT documentation)
endif()

# Debian's own documents: the licence in the machine-readable copyright format, and the changelog
# of a native package, compressed as the man page is. Debian looks for both in the package's doc
# directory.
if(SHAPES_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
    COMMAND ${SHAPES_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the Debian changelog")
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  install(FILES packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian
    EXCLUDE_FROM_ALL)
endif()
