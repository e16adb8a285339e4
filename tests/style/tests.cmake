# Our sources keep the project's clang-format style.
find_program(TAVLO_CLANG_FORMAT clang-format)
if(TAVLO_CLANG_FORMAT)
  add_test(NAME style.clang_format
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_format.sh ${TAVLO_CLANG_FORMAT}
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()
