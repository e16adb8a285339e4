# The outbreak generator behind the large benchmarks: the same bytes on any
# number of threads, gzip that inflates to them, and well-formed records.
# It is built with the benchmarks only.
if(NOT TAVLO_BUILD_BENCH OR CMAKE_CROSSCOMPILING)
  return()
endif()
add_test(NAME generator.outbreak
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_outbreak.sh
                 $<TARGET_FILE:tavlo-make-alignment>)
set_tests_properties(generator.outbreak PROPERTIES LABELS generator TIMEOUT 120)
