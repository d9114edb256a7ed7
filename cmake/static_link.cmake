# shapes_link_statically(target): links an executable fully statically, as a static PIE where
# the code is position-independent (keeping address-space randomisation), else plainly static.
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
check_cxx_source_compiles("#ifndef __pie__\n#error not PIE\n#endif\nint main() {}" SHAPES_CODE_IS_PIE)
if(SHAPES_CODE_IS_PIE)
  check_linker_flag(CXX -static-pie SHAPES_LINKS_STATIC_PIE)
endif()

function(shapes_link_statically target)
  if(SHAPES_LINKS_STATIC_PIE)
    target_link_options(${target} PRIVATE -static-pie)
  else()
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
