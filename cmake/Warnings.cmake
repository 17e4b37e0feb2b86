# Warnings that every target of ours builds clean with.
function(vovureru_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow=local
    -Wnon-virtual-dtor -Woverloaded-virtual -Wno-unused-parameter
    -Wno-multichar)
endfunction()
