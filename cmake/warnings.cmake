# Strict warnings, as errors, for the project's own targets only: third-party headers come in as
# SYSTEM includes and are not held to them. The C++-only ones are left out of C sources.
function(shapes_strict target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    "$<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast;-Wnon-virtual-dtor;-Woverloaded-virtual>"
    -Wnull-dereference -Wimplicit-fallthrough
    -Werror)
endfunction()
