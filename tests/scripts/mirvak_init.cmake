# mirvak-init end to end: a fresh folder and a demo folder are made, every
# table passes dbftool check, the plain tables read back in Debian's
# python3-dbf and python3-dbfread with the values our engine reads, and the
# tool refuses a folder that holds tables and bad usage. Debian's modules are
# seen only by /usr/bin/python3.
if(EXISTS /usr/bin/python3 AND TARGET dbftool AND TARGET mirvak-init)
  add_test(NAME mirvak_init_tools
    COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target dbftool mirvak-init)
  set_tests_properties(mirvak_init_tools PROPERTIES FIXTURES_SETUP mirvak_init_built)
  add_test(NAME mirvak_init
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/scripts/mirvak_init.py
            $<TARGET_FILE:mirvak-init> $<TARGET_FILE:dbftool> ${CMAKE_CURRENT_BINARY_DIR}/mirvak_init)
  set_tests_properties(mirvak_init PROPERTIES TIMEOUT 120 FIXTURES_REQUIRED mirvak_init_built)
endif()
