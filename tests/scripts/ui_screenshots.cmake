# The main window's screenshots: the windows' tests run under a virtual X
# server and leave PNGs in <build>/screenshots. Skipped without xvfb-run.
if(TARGET ui_tests)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME ui_screenshots
             COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1200x24"
                     $<TARGET_FILE:ui_tests> --gtest_filter=*Screenshot*)
    set_tests_properties(ui_screenshots PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;MIRVAK_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots"
      TIMEOUT 300)
    # The same windows at twice the size (a high-density screen).
    add_test(NAME ui_screenshots_scale2
             COMMAND ${XVFB_RUN} -a -s "-screen 0 3840x2400x24"
                     $<TARGET_FILE:ui_tests> --gtest_filter=WindowsScreenshot.*)
    set_tests_properties(ui_screenshots_scale2 PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;QT_SCALE_FACTOR=2;MIRVAK_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots/scale2"
      TIMEOUT 300)
  else()
    add_test(NAME ui_screenshots
             COMMAND ${CMAKE_COMMAND} -E echo "xvfb-run is not installed: no screenshots")
    set_tests_properties(ui_screenshots PROPERTIES SKIP_REGULAR_EXPRESSION "no screenshots")
  endif()
endif()
