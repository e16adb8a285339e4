# Our own targets build with warnings as errors; third-party code does not.
function(tavlo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
