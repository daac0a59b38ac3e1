# cdxcheck on tags dbftool builds over tables of tests/data/wild: with the
# table the keys are compiled as the tag writer compiles them (integer keys,
# null flags, long field names) and checked against the records.
#
# Included from tests/CMakeLists.txt this file registers the test; run with
# "cmake -P" (CMAKE_SCRIPT_MODE_FILE set) it is the test.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  if(TARGET cdxcheck AND TARGET dbftool)
    add_test(NAME cdxcheck_tools
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target cdxcheck dbftool)
    set_tests_properties(cdxcheck_tools PROPERTIES FIXTURES_SETUP cdxcheck_e2e_built)
    add_test(NAME cdxcheck_e2e
      COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:cdxcheck> -DTOOL=$<TARGET_FILE:dbftool>
              -DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/cdxcheck_e2e
              -P ${CMAKE_CURRENT_LIST_FILE})
    set_tests_properties(cdxcheck_e2e PROPERTIES TIMEOUT 60 FIXTURES_REQUIRED cdxcheck_e2e_built)
  endif()
  return()
endif()

# run(<expected exit code> <output variable> command...); ";" is written "<S>".
function(run expected out)
  set(args)
  foreach(a IN LISTS ARGN)
    string(REPLACE "<S>" "\\;" a "${a}")
    list(APPEND args "${a}")
  endforeach()
  execute_process(COMMAND ${args} WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT code EQUAL expected)
    message(SEND_ERROR "${ARGN}: exit ${code}, expected ${expected}\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

function(expect_contains what got want)
  string(FIND "${got}" "${want}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "${what}: \"${want}\" not in \"${got}\"")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(f nulltypes.dbf contacts.dbf shop.dbc shop.dct)
  file(COPY ${DATA}/wild/${f} DESTINATION ${WORK})
endforeach()

run(0 out ${TOOL} index nulltypes.dbf "nulltypes.cdx<S>ID<S>ID<S><S><S>" "nulltypes.cdx<S>QTY<S>QTY<S><S><S>"
    "nulltypes.cdx<S>NAME<S>UPPER(NAME)<S><S><S>")
run(0 out ${CHECK} nulltypes.cdx nulltypes.dbf)
expect_contains("nullable integer tag" "${out}" "ID         I --- len   5  keys        3")
expect_contains("nullable numeric tag" "${out}" "QTY        N --- len   9  keys        3")
run(0 out ${CHECK} nulltypes.cdx)
expect_contains("without the table" "${out}" "ID         C --- len   5  keys        3")

run(0 out ${TOOL} index contacts.dbf "contacts.cdx<S>TYPE<S>contact_type_id<S><S><S>")
run(0 out ${CHECK} contacts.cdx contacts.dbf)
expect_contains("long field name" "${out}" "TYPE       I --- len   4  keys        3")
file(REMOVE ${WORK}/shop.dbc)
run(0 out ${CHECK} contacts.cdx contacts.dbf)
expect_contains("long field name by its 10 letters" "${out}" "TYPE       I --- len   4  keys        3")

run(2 out ${CHECK} missing.cdx contacts.dbf)
