# SPDX-License-Identifier: MIT
# Read by CPack before it makes each package of a cross build (CPACK_PROJECT_CONFIG_FILE): the
# .deb's Depends come from cross_shlibdeps.sh, which CPack runs where it would run
# dpkg-shlibdeps, as it looks for that program only when it is not named already.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(SHLIBDEPS_EXECUTABLE ${CPACK_SHAPES_CROSS_SHLIBDEPS} CACHE STRING "" FORCE)
endif()
