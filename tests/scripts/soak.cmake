# The soak run: days of typed orders, received price lists and sends with
# faults injected, against the reference server, checked against a ledger at
# the end (scripts/soak). The test runs a short one.
if(TARGET store AND TARGET exchange)
  file(GLOB SOAK_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soak/*.cpp)
  add_executable(mirvak-soak ${SOAK_SOURCES})
  target_link_libraries(mirvak-soak PRIVATE exchange store common engine)
  target_include_directories(mirvak-soak PRIVATE ${CMAKE_SOURCE_DIR})
endif()
