# Tables we write read back in Debian's python3-dbf and python3-dbfread, and
# tables python3-dbf writes read back in ours. Debian's modules are seen only
# by /usr/bin/python3. The first test makes sure dbftool is built when only
# the test executables were.
if(EXISTS /usr/bin/python3 AND TARGET dbftool)
  add_test(NAME dbf_interop_tool
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target dbftool)
  set_tests_properties(dbf_interop_tool PROPERTIES FIXTURES_SETUP dbftool_built)
  add_test(NAME dbf_interop
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/dbf_interop.py
            $<TARGET_FILE:dbftool> ${CMAKE_CURRENT_BINARY_DIR}/dbf_interop)
  set_tests_properties(dbf_interop PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED dbftool_built)
endif()
