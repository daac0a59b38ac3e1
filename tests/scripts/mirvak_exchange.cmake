# mirvak-exchange end to end against a demo supplier server of its own: exit
# codes, result lines on stdout, status lines on stderr, the refusal while
# another program holds PARAMS.
if(TARGET mirvak-exchange AND TARGET mirvak-init)
  add_test(NAME mirvak_exchange_tools
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target mirvak-exchange mirvak-init)
  set_tests_properties(mirvak_exchange_tools PROPERTIES FIXTURES_SETUP mirvak_exchange_built)
  add_test(NAME mirvak_exchange
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exchange/mirvak_exchange_test.sh
            $<TARGET_FILE:mirvak-exchange> $<TARGET_FILE:mirvak-init>
            ${CMAKE_CURRENT_BINARY_DIR}/mirvak_exchange)
  set_tests_properties(mirvak_exchange PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED mirvak_exchange_built)
endif()
