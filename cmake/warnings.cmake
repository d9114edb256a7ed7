# SPDX-License-Identifier: MIT
# Strict warnings for the project's own targets only: third-party headers come in as SYSTEM
# includes and are not held to them. The C++-only ones are left out of C sources. They are
# errors only when SHAPES_WARNINGS_AS_ERRORS is on, as in the developers' presets: a packager's
# newer or other compiler may warn of something new, which is no reason to fail the build.
option(SHAPES_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" OFF)

function(shapes_strict target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    "$<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast;-Wnon-virtual-dtor;-Woverloaded-virtual>"
    -Wnull-dereference -Wimplicit-fallthrough
    $<$<BOOL:${SHAPES_WARNINGS_AS_ERRORS}>:-Werror>)
endfunction()
