# End-to-end tests of the Windows program under wine, on the build machine: in a terminal made
# by tmux, and as a filter on pipes and files.
find_program(TMUX tmux REQUIRED)
find_program(BASH bash REQUIRED)

set(WINE_RUN ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(WINE_PREFIX ${CMAKE_BINARY_DIR}/wine/prefix)

foreach(kind terminal filter)
  add_test(NAME e2e.wine.${kind}
    COMMAND ${BASH} ${CMAKE_CURRENT_SOURCE_DIR}/wine_${kind}_test.sh ${WINE_RUN} ${WINE_PREFIX} $<TARGET_FILE:shapes>)
  set_tests_properties(e2e.wine.${kind} PROPERTIES TIMEOUT 120)
endforeach()
