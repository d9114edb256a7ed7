# SPDX-License-Identifier: MIT
# What `cmake --install` puts where: the program, the realtext library with its headers, a CMake
# package and a pkg-config file for it, the man page and the documents. Taken into another
# project with SHAPES_BUILD_PROGRAM off, only realtext's part and the licence.
#
# Each rule belongs to a component, so that a package can take a part of the install; the .debs
# are split the way Debian splits a library (packaging.cmake):
#
#   program        the executable and its man page                          .deb shapes
#   library        a shared realtext: the versioned library, its soname     librealtext1
#   development    realtext's headers, the .so link, the static library,    librealtext-dev
#                  CMake package, pkg-config file and manual
#   documentation  README.md, CHANGELOG.md and the benchmark figures        shapes
#   license        LICENSE, which the .debs have in their copyright files
#
# The copyright file and changelog.gz that Debian wants in each package's doc directory go with
# that package's component, and are left out of a plain install: only the .debs want them. A
# plain `cmake --install` installs all the rest.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The packages, named as Debian names a library's: the shared library's after its soname, the
# development files' after the library.
set(SHAPES_DEBIAN_PROGRAM_PACKAGE shapes)
set(SHAPES_DEBIAN_LIBRARY_PACKAGE librealtext${PROJECT_VERSION_MAJOR})
set(SHAPES_DEBIAN_DEVELOPMENT_PACKAGE librealtext-dev)

set(SHAPES_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/realtext)
set(SHAPES_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# A Windows user unpacks the .zip and finds the documents at its top, next to bin/. realtext's
# manual is where Debian's package of realtext has its documents.
if(WIN32)
  set(SHAPES_DOC_DIR .)
  set(SHAPES_REALTEXT_DOC_DIR .)
else()
  set(SHAPES_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
  set(SHAPES_REALTEXT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${SHAPES_DEBIAN_DEVELOPMENT_PACKAGE})
endif()

# Built both ways (REALTEXT_SHARED_AND_STATIC), the shared library is the one a consumer's
# realtext::realtext and -lrealtext take, as with Debian's -dev packages; the static one is
# realtext::realtext_static.
set(shapes_realtext_targets realtext)
if(TARGET realtext_shared)
  list(APPEND shapes_realtext_targets realtext_shared)
  set_target_properties(realtext_shared PROPERTIES EXPORT_NAME realtext)
  set_target_properties(realtext PROPERTIES EXPORT_NAME realtext_static)
endif()
install(TARGETS ${shapes_realtext_targets}
  EXPORT realtextTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT realtextTargets
  NAMESPACE realtext::
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR}
  COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/install/realtextConfig.cmake.in
  ${PROJECT_BINARY_DIR}/realtextConfig.cmake
  INSTALL_DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR})
# Within a major version the library keeps its interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/realtextConfig.cmake ${PROJECT_BINARY_DIR}/realtextConfigVersion.cmake
  DESTINATION ${SHAPES_CMAKE_PACKAGE_DIR}
  COMPONENT development)

# Installed under /usr, the .pc file names its prefix, as Debian's packagers and tools expect.
# Elsewhere it finds its prefix from where it lies, so that an install moved with DESTDIR or to
# another prefix at install time still points at itself.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(SHAPES_PC_PREFIX /usr)
else()
  file(RELATIVE_PATH shapes_pc_to_prefix /${SHAPES_PKGCONFIG_DIR} /)
  string(REGEX REPLACE "/$" "" shapes_pc_to_prefix "${shapes_pc_to_prefix}")
  set(SHAPES_PC_PREFIX "\${pcfiledir}/${shapes_pc_to_prefix}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/install/realtext.pc.in ${PROJECT_BINARY_DIR}/realtext.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/realtext.pc DESTINATION ${SHAPES_PKGCONFIG_DIR} COMPONENT development)

install(FILES ${PROJECT_SOURCE_DIR}/docs/realtext.md DESTINATION ${SHAPES_REALTEXT_DOC_DIR}
  COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${SHAPES_DOC_DIR} COMPONENT license)

find_program(SHAPES_GZIP gzip)
if(TARGET shapes)
  # A program linked against a shared realtext finds it beside itself, in ../lib, when the
  # install's library directory is not one the loader searches anyway.
  if(BUILD_SHARED_LIBS AND NOT WIN32 AND NOT APPLE)
    list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" shapes_system_dir)
    if(shapes_system_dir EQUAL -1)
      file(RELATIVE_PATH shapes_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
      set_target_properties(shapes PROPERTIES INSTALL_RPATH "$ORIGIN/${shapes_bin_to_lib}")
    endif()
  endif()
  install(TARGETS shapes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

  # The man page carries the version; installed compressed, as man reads it and Debian wants
  # it. gzip -n leaves the name and time out of the header, so the same page makes the same
  # bytes.
  configure_file(${PROJECT_SOURCE_DIR}/docs/shapes.1.in ${PROJECT_BINARY_DIR}/shapes.1 @ONLY)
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

  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${SHAPES_DOC_DIR} COMPONENT documentation)
  # The figures are of the Linux program and its link; a Windows user gets a short note of how
  # to run it instead.
  if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/README-Windows.txt DESTINATION ${SHAPES_DOC_DIR}
      COMPONENT documentation)
  else()
    install(FILES ${PROJECT_SOURCE_DIR}/docs/benchmarks.md DESTINATION ${SHAPES_DOC_DIR}
      COMPONENT documentation)
  endif()
endif()

# Debian's own documents in each package's doc directory: the licence in the machine-readable
# copyright format, and the changelog of a native package, compressed as the man page is.
if(SHAPES_GZIP AND NOT WIN32)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/debian
    COMMAND ${SHAPES_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
    COMMENT "Compressing the Debian changelog")
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  set(shapes_debian_packages
    program=${SHAPES_DEBIAN_PROGRAM_PACKAGE}
    library=${SHAPES_DEBIAN_LIBRARY_PACKAGE}
    development=${SHAPES_DEBIAN_DEVELOPMENT_PACKAGE})
  foreach(pair IN LISTS shapes_debian_packages)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      COMPONENT ${component}
      EXCLUDE_FROM_ALL)
  endforeach()
endif()
