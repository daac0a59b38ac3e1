# The reference supplier servers (nginx + PHP-FPM, HTTP and HTTPS) that the
# exchange tests talk to: started once before them on free loopback ports and
# stopped after them, also when a test failed.
if(TARGET exchange)
  set(MIRVAK_SERVERS_DIR ${CMAKE_BINARY_DIR}/tests/exchange_servers)
  add_test(NAME supplier_servers_start
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exchange/servers.sh start ${MIRVAK_SERVERS_DIR})
  add_test(NAME supplier_servers_stop
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exchange/servers.sh stop ${MIRVAK_SERVERS_DIR})
  set_tests_properties(supplier_servers_start PROPERTIES FIXTURES_SETUP supplier_servers TIMEOUT 180)
  set_tests_properties(supplier_servers_stop PROPERTIES FIXTURES_CLEANUP supplier_servers TIMEOUT 60)
endif()

# The server script itself: usage, status, a port already taken, the demo.
add_test(NAME supplier_server_script
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exchange/script_test.sh ${CMAKE_BINARY_DIR}/tests/supplier_server_script)
set_tests_properties(supplier_server_script PROPERTIES TIMEOUT 60)
