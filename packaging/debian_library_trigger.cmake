# SPDX-License-Identifier: MIT
# Run by CPack after it made the packages (CPACK_POST_BUILD_SCRIPTS). For a package with a shared
# library in the loader's directories, CPack writes a postinst and a postrm that call ldconfig;
# Debian wants the package to activate libc's ldconfig trigger instead, and lintian reports both
# (lacks-ldconfig-trigger, maintscript-calls-ldconfig). The library's .deb is made again with
# dpkg-deb, with the trigger and without the two scripts; its files stay as they are.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${package}" NAME)
  if(NOT name MATCHES "^${CPACK_SHAPES_LIBRARY_PACKAGE}_.*[.]deb$")
    continue()
  endif()
  set(tree "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/trigger/${CPACK_SHAPES_LIBRARY_PACKAGE}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  file(COPY "${CPACK_SHAPES_LIBRARY_TRIGGERS}" DESTINATION "${tree}/DEBIAN")
  execute_process(
    COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${package}"
    OUTPUT_QUIET
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not make ${package} again")
  endif()
endforeach()
