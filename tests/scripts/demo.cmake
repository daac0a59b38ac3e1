# The demo data folder of scripts/demo, made with the built table tool: the
# walk must finish and show a sound table and the rows of the typed mask.
if(TARGET dbftool)
  add_test(NAME demo_folder
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/demo-folder $<TARGET_FILE:dbftool>
            ${CMAKE_CURRENT_BINARY_DIR}/demo_folder)
  set_tests_properties(demo_folder PROPERTIES
    TIMEOUT 60
    FIXTURES_REQUIRED dbftool_e2e_built
    PASS_REGULAR_EXPRESSION "8 tags: sound.*МЁД ЛИПОВЫЙ 250Г")
endif()
