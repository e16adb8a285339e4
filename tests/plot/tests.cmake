# The heatmap: pictures read back with Cairo, and the order of clustering.
if(NOT TARGET tavlo_plot OR CMAKE_CROSSCOMPILING)
  return()
endif()
add_executable(tavlo_plot_tests ${CMAKE_CURRENT_LIST_DIR}/heatmap_test.cpp)
target_link_libraries(tavlo_plot_tests PRIVATE tavlo_plot PkgConfig::CAIRO GTest::gtest
                      GTest::gtest_main)
target_compile_definitions(tavlo_plot_tests PRIVATE
  TAVLO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
tavlo_warnings(tavlo_plot_tests)
gtest_discover_tests(tavlo_plot_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX plot.)
