# SPDX-License-Identifier: MIT
# What `cmake --install` puts where: the program, the realtext library with its headers, a CMake
# package and a pkg-config file for it, the man page and the documents.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SHAPES_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/realtext)
set(SHAPES_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS shapes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(TARGETS realtext
  EXPORT realtextTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Unspecified
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT realtextTargets
  NAMESPACE realtext::
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR})
configure_package_config_file(cmake/install/realtextConfig.cmake.in
  ${PROJECT_BINARY_DIR}/realtextConfig.cmake
  INSTALL_DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR})
# Within a major version the library keeps its interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/realtextConfig.cmake ${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR})

# The .pc file finds its prefix from where it lies, so an install moved with DESTDIR or to
# another prefix at install time still points at itself.
file(RELATIVE_PATH SHAPES_PC_TO_PREFIX /${SHAPES_PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" SHAPES_PC_TO_PREFIX "${SHAPES_PC_TO_PREFIX}")
configure_file(cmake/install/realtext.pc.in ${PROJECT_BINARY_DIR}/realtext.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/realtext.pc DESTINATION ${SHAPES_PKGCONFIG_DIR})

# The man page carries the version; installed compressed, as man reads it and Debian wants it.
configure_file(docs/shapes.1.in ${PROJECT_BINARY_DIR}/shapes.1 @ONLY)
find_program(SHAPES_GZIP gzip)
if(SHAPES_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/shapes.1.gz
    COMMAND ${SHAPES_GZIP} -9nc ${PROJECT_BINARY_DIR}/shapes.1 > ${PROJECT_BINARY_DIR}/shapes.1.gz
    DEPENDS ${PROJECT_BINARY_DIR}/shapes.1
    COMMENT "Compressing the man page")
  add_custom_target(man_page ALL DEPENDS ${PROJECT_BINARY_DIR}/shapes.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/shapes.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
elseif(NOT WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/shapes.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/realtext.md docs/benchmarks.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
