# A program update from scripts/supplier-update to the installer, through
# mirvak-exchange and a demo supplier server of its own.
if(TARGET mirvak-exchange AND TARGET mirvak-init)
  add_test(NAME update_publish
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/exchange/update_publish_test.sh
            $<TARGET_FILE:mirvak-exchange> $<TARGET_FILE:mirvak-init>
            ${CMAKE_CURRENT_BINARY_DIR}/update_publish)
  set_tests_properties(update_publish PROPERTIES TIMEOUT 180 FIXTURES_REQUIRED mirvak_exchange_built)
endif()
