# tavlo-process against a hostile file system; see run_fault.sh for the rows.
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_fault.sh --list
  OUTPUT_VARIABLE TAVLO_FAULT_CASES OUTPUT_STRIP_TRAILING_WHITESPACE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/run_fault.sh)
string(REPLACE "\n" ";" TAVLO_FAULT_CASES "${TAVLO_FAULT_CASES}")
foreach(case IN LISTS TAVLO_FAULT_CASES)
  add_test(NAME fault.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_fault.sh ${case}
                   $<TARGET_FILE:tavlo-process> ${CMAKE_CURRENT_SOURCE_DIR}/data
                   $<$<TARGET_EXISTS:tavlo-make-alignment>:$<TARGET_FILE:tavlo-make-alignment>>)
  set_tests_properties(fault.${case} PROPERTIES SKIP_RETURN_CODE 77 LABELS fault)
endforeach()
