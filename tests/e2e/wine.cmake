# SPDX-License-Identifier: MIT
# End-to-end tests of the Windows program under wine, on the build machine: in a terminal made
# by tmux, and as a filter on pipes and files.
find_program(TMUX tmux REQUIRED)
find_program(BASH bash REQUIRED)

set(WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)

add_executable(code_page_probe code_page_probe.cpp)
shapes_strict(code_page_probe)

# Wine takes its Windows locale from the Unix one: a Japanese locale, for the double-byte ANSI
# code page 932, made from the system's locale sources into the build tree.
set(WINE_TEST_LOCALES ${CMAKE_BINARY_DIR}/wine/locales)
add_custom_command(OUTPUT ${WINE_TEST_LOCALES}/ja_JP.UTF-8/LC_CTYPE
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WINE_TEST_LOCALES}
  COMMAND ${SHAPES_LOCALEDEF} -c -i ja_JP -f UTF-8 ${WINE_TEST_LOCALES}/ja_JP.UTF-8
  COMMENT "Making test locale ja_JP.UTF-8")
add_custom_target(wine_test_locales ALL DEPENDS ${WINE_TEST_LOCALES}/ja_JP.UTF-8/LC_CTYPE)

add_test(NAME e2e.wine.terminal
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_terminal_test.sh ${WINE_RUN} ${WINE_PREFIX}
          $<TARGET_FILE:shapes> $<TARGET_FILE:code_page_probe> ${WINE_TEST_LOCALES})
add_test(NAME e2e.wine.filter
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_filter_test.sh ${WINE_RUN} ${WINE_PREFIX} $<TARGET_FILE:shapes>)
set_tests_properties(e2e.wine.terminal e2e.wine.filter PROPERTIES TIMEOUT 120 LABELS "e2e;wine")
# Its first step alone may wait a minute for a new wine prefix.
set_tests_properties(e2e.wine.terminal PROPERTIES TIMEOUT 180)

find_program(MINGW_OBJDUMP ${MINGW_PREFIX}-objdump REQUIRED)
add_test(NAME e2e.windows.imports
  COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/windows_imports_test.sh ${MINGW_OBJDUMP} $<TARGET_FILE:shapes>)
shapes_test_timeout(e2e.windows.imports LABEL e2e)
