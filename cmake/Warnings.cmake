# Warnings that every target of ours builds clean with (gcc and clang); each is an error unless
# -DVOVURERU_WERROR=OFF.
function(vovureru_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter
    -Wno-multichar)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)
  endif()
  if(VOVURERU_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
