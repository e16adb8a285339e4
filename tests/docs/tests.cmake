# Documentation that works as pasted: every shell block of the README and of
# docs/*.md that is not marked as not runnable, run in a scratch copy of the
# tree, which it must leave as it was.
file(GLOB TAVLO_DOCS RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/*.md)
foreach(doc IN LISTS TAVLO_DOCS)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${doc} blocks REGEX "^```sh$")
  if(blocks)
    get_filename_component(name ${doc} NAME_WE)
    add_test(NAME docs.${name}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/run_blocks.sh ${PROJECT_SOURCE_DIR} ${doc}
                     $<TARGET_FILE:tavlo-process>)
    set_tests_properties(docs.${name} PROPERTIES LABELS docs TIMEOUT 900)
  endif()
endforeach()

# Every example of the manual pages ends where it should, so that the text
# after it is not indented and unfilled.
file(GLOB TAVLO_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.1)
add_test(NAME docs.man_pages COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_man.sh ${TAVLO_MAN_PAGES})
set_tests_properties(docs.man_pages PROPERTIES LABELS docs)

# The documents describe Tavlo in its own terms, never against another
# program it might resemble.
add_test(NAME docs.own_terms
         COMMAND bash -c "! grep -n -i -E 'orig[i]nal (windows )?program|than the orig[i]nal|the orig[i]nal (crashed|wrote)' README.md CHANGELOG.md docs/*.md docs/man/*.1 res/tavlo.metainfo.xml.in"
         WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(docs.own_terms PROPERTIES LABELS docs)
