# SPDX-License-Identifier: MIT
# Run by CPack after it staged the install, before it makes a package (CPACK_PRE_BUILD_SCRIPTS).
# For the .deb, takes the .comment and .note sections out of the ELF files and the archive
# members the way dh_strip does: they hold only the compiler's version, which lintian reports.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 8 HEX)
  if(magic STREQUAL "213c617263683e0a")  # "!<arch>\n": a static library
    set(options --strip-debug --enable-deterministic-archives)
  elseif(magic MATCHES "^7f454c46")  # an ELF program or shared library
    set(options --strip-unneeded)
  else()
    continue()
  endif()
  execute_process(
    COMMAND "${CPACK_SHAPES_STRIP}" ${options} --remove-section=.comment --remove-section=.note "${file}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "strip failed on ${file}")
  endif()
endforeach()
