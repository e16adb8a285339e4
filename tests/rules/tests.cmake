# Site rules and distance models against a computation of their own in
# Python, on a fixture, a real alignment and generated ones.
find_program(TAVLO_RULES_PYTHON python3)
if(TAVLO_RULES_PYTHON)
  add_test(NAME rules.reference
           COMMAND ${TAVLO_RULES_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/reference.py
                   $<TARGET_FILE:tavlo-process> ${PROJECT_SOURCE_DIR})
else()
  add_test(NAME rules.reference
           COMMAND sh -c "echo 'SKIP: python3 not found; install the Debian package python3'; exit 77")
endif()
set_tests_properties(rules.reference PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
