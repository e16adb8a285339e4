# Our sources keep the project's clang-format style (checked once, in the
# main build).
find_program(TAVLO_CLANG_FORMAT clang-format)
if(TAVLO_CLANG_FORMAT AND NOT TAVLO_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME style.clang_format
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_format.sh ${TAVLO_CLANG_FORMAT}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

# And pass the project's clang-tidy checks; the Windows build checks the
# sources that only it compiles.
find_program(TAVLO_RUN_CLANG_TIDY NAMES run-clang-tidy run-clang-tidy-14)
if(TAVLO_RUN_CLANG_TIDY AND CMAKE_EXPORT_COMPILE_COMMANDS AND NOT TAVLO_SANITIZE)
  set(TAVLO_TIDY_CROSS)
  if(CMAKE_CROSSCOMPILING)
    set(TAVLO_TIDY_CROSS ${CMAKE_CXX_COMPILER})
  endif()
  add_test(NAME style.clang_tidy
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_tidy.sh ${TAVLO_RUN_CLANG_TIDY}
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${TAVLO_TIDY_CROSS})
  set_tests_properties(style.clang_tidy PROPERTIES TIMEOUT 900 RUN_SERIAL TRUE)
endif()

# The engine's stage folders draw its data path: none includes a folder above it.
add_test(NAME style.include_layers
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_layers.sh ${PROJECT_SOURCE_DIR})
