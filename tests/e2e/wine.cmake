# SPDX-License-Identifier: MIT
# End-to-end tests of the Windows program under wine, on the build machine: in a terminal made
# by tmux, and as a filter on pipes and files.
find_program(TMUX tmux REQUIRED)
find_program(BASH bash REQUIRED)

set(WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)

add_executable(code_page_probe code_page_probe.cpp)
shapes_strict(code_page_probe)

add_test(NAME e2e.wine.terminal
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_terminal_test.sh ${WINE_RUN} ${WINE_PREFIX}
          $<TARGET_FILE:shapes> $<TARGET_FILE:code_page_probe>)
add_test(NAME e2e.wine.filter
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_filter_test.sh ${WINE_RUN} ${WINE_PREFIX} $<TARGET_FILE:shapes>)
set_tests_properties(e2e.wine.terminal e2e.wine.filter PROPERTIES TIMEOUT 120 LABELS "e2e;wine")
# Its first step alone may wait a minute for a new wine prefix.
set_tests_properties(e2e.wine.terminal PROPERTIES TIMEOUT 180)

find_program(MINGW_OBJDUMP ${MINGW_PREFIX}-objdump REQUIRED)
add_test(NAME e2e.windows.imports
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports_test.sh ${MINGW_OBJDUMP} $<TARGET_FILE:shapes>)
set_tests_properties(e2e.windows.imports PROPERTIES LABELS e2e)
