# The Debian package: built with CPack, unpacked with dpkg -x into a temporary
# root, its files checked and its programs run from there. Left out of the
# sanitizer build, whose programs are not what anyone installs.
if(NOT MIRVAK_SANITIZE AND TARGET mirvak)
  add_test(NAME package_install
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/package_test.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/package_install)
  set_tests_properties(package_install PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
