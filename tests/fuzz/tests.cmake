# The fuzz targets replay their seed corpus and every regression fixture in
# the ordinary test suite, with any compiler, through a plain main().
foreach(target process_run integer_entry)
  add_executable(${target}_replay ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzzer.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
  tavlo_warnings(${target}_replay)
  foreach(set corpus regressions)
    file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${set}/${target}/*)
    if(inputs)
      add_test(NAME fuzz.${target}.${set} COMMAND ${target}_replay ${inputs})
    endif()
  endforeach()
endforeach()
target_link_libraries(process_run_replay PRIVATE tavlo_engine_internals)
target_link_libraries(integer_entry_replay PRIVATE tavlo_cli_options)
if(TARGET tavlo_platform)
  target_link_libraries(integer_entry_replay PRIVATE tavlo_platform)
  target_compile_definitions(integer_entry_replay PRIVATE TAVLO_FUZZ_DIALOG_ENTRY)
endif()
