# Host tests: GoogleTest units (no display needed) and end-to-end cases of the real executable
# under a virtual display.
find_package(GTest)
if(GTest_FOUND)
  include(GoogleTest)
  add_executable(brivel-host-tests
    src/tests/assets_test.cpp
    src/tests/commands_test.cpp
    src/tests/path_scope_test.cpp
    src/tests/permissions_test.cpp
    src/tests/startup_test.cpp
    src/tools/asset_packer.cpp)
  target_link_libraries(brivel-host-tests PRIVATE brivel_host GTest::gtest_main PkgConfig::BROTLIENC)
  target_compile_definitions(brivel-host-tests PRIVATE BRIVEL_DIST_DIR="${BRIVEL_DIST_DIR}")
  target_precompile_headers(brivel-host-tests PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>)
  gtest_discover_tests(brivel-host-tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 60)
else()
  message(WARNING "GoogleTest not found: the host unit tests are not built")
endif()
