# The soak run: days of typed orders, received price lists and sends with
# faults injected, against the reference server, checked against a ledger at
# the end (scripts/soak). The test runs a short one.
if(TARGET store AND TARGET exchange)
  file(GLOB SOAK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soak/*.cpp)
  add_executable(mirvak-soak ${SOAK_SOURCES})
  target_link_libraries(mirvak-soak PRIVATE exchange store common engine)
  target_include_directories(mirvak-soak PRIVATE ${CMAKE_SOURCE_DIR})
endif()

# A short soak in CI: two days and two more in one process, every send with a
# fault.
if(TARGET mirvak-soak AND TARGET mirvak-exchange AND TARGET mirvak-init AND TARGET dbftool)
  add_test(NAME soak_tools
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target mirvak-soak mirvak-exchange mirvak-init dbftool)
  set_tests_properties(soak_tools PROPERTIES FIXTURES_SETUP soak_built)
  add_test(NAME soak_short
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/soak --days 2 --seed 3 --rows 400 --lines 100 100 --orders 3 3
            --fault-rate 100 --inprocess-days 2 --build ${CMAKE_BINARY_DIR} --work ${CMAKE_CURRENT_BINARY_DIR}/soak_short)
  set_tests_properties(soak_short PROPERTIES TIMEOUT 300 FIXTURES_REQUIRED soak_built)
endif()
