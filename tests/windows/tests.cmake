# Tests of the Windows build, run under Wine.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
