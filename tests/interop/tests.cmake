# Interoperability: real programs from Debian's packages read Tavlo's files.
# A test whose program is not installed exits with 77 and shows as skipped.
find_program(TAVLO_INTEROP_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(TAVLO_INTEROP_PYTHON python3)

set(TAVLO_INTEROP_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TAVLO_INTEROP_PY_CASES
  real_alignments biopython_alignio biopython_identity skbio_matrix pandas_missing_value
  pandas_layouts biopython_fasta_gz phangorn_readdist pandas_recipe skbio_tables)

foreach(case IN LISTS TAVLO_INTEROP_PY_CASES)
  if(TAVLO_INTEROP_PYTHON)
    add_test(NAME interop.${case}
             COMMAND ${TAVLO_INTEROP_PYTHON} ${TAVLO_INTEROP_DIR}/interop.py ${case}
                     $<TARGET_FILE:tavlo-process> ${PROJECT_SOURCE_DIR})
  else()
    add_test(NAME interop.${case}
             COMMAND sh -c "echo 'SKIP: python3 not found; install the Debian package python3'; exit 77")
  endif()
endforeach()

add_test(NAME interop.neighbor
         COMMAND bash ${TAVLO_INTEROP_DIR}/neighbor.sh $<TARGET_FILE:tavlo-process>
                 ${PROJECT_SOURCE_DIR}/examples/primates.phy)
add_test(NAME interop.batch_xargs
         COMMAND bash ${TAVLO_INTEROP_DIR}/batch.sh $<TARGET_FILE:tavlo-process> ${PROJECT_SOURCE_DIR})

# Distances against R's ape, where R is installed (r-base-core, r-cran-ape).
find_program(TAVLO_INTEROP_RSCRIPT Rscript)
if(TAVLO_INTEROP_RSCRIPT)
  add_test(NAME interop.ape_distances
           COMMAND ${TAVLO_INTEROP_RSCRIPT} ${TAVLO_INTEROP_DIR}/ape.R $<TARGET_FILE:tavlo-process>)
else()
  add_test(NAME interop.ape_distances
           COMMAND sh -c "echo 'SKIP: Rscript not found; install the Debian packages r-base-core and r-cran-ape'; exit 77")
endif()

set(TAVLO_INTEROP_TESTS neighbor batch_xargs ape_distances ${TAVLO_INTEROP_PY_CASES})
list(TRANSFORM TAVLO_INTEROP_TESTS PREPEND interop.)
set_tests_properties(${TAVLO_INTEROP_TESTS} PROPERTIES SKIP_RETURN_CODE 77 LABELS interop TIMEOUT 300)
