# SPDX-License-Identifier: MIT
# Packages made by CPack from the install rules: on Linux a Debian package and a tarball, on
# Windows a .zip. `cpack` in a configured build tree (or the `package` workflow preset) makes them.
set(CPACK_PACKAGE_NAME shapes)
set(CPACK_PACKAGE_VENDOR "The shapes authors")
set(CPACK_PACKAGE_CONTACT "The shapes authors <shapes@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # shapes_1.0.0_amd64.deb
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[shows run-time polymorphism at the console
 shapes creates a rectangle with sides 10 and 20, holds it only through the
 abstract shape type, asks it for its area through that type, writes the area
 as one line in a fixed scientific form and waits for Enter.
 .
 The package also carries the realtext library, its headers, a CMake package
 and a pkg-config file: exact text forms of 32-bit floats.]=])
endif()

include(CPack)
