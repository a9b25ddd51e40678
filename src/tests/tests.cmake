# Host tests: GoogleTest units (no display needed) and end-to-end cases of the real executable
# under a virtual display.

# One deadline (seconds) for every test: src/tests/e2e/deadline.txt, or BRIVEL_TEST_DEADLINE when
# configuring on a slow machine. Each case is run with it, so that its own waits, which end at the
# deadline and then report what they waited for, agree with CTest; CTest's timeout is a quarter
# longer and only ends a case that does not end itself.
file(STRINGS "${CMAKE_SOURCE_DIR}/src/tests/e2e/deadline.txt" BRIVEL_TEST_DEADLINE REGEX "^[0-9]+$")
if(DEFINED ENV{BRIVEL_TEST_DEADLINE})
  set(BRIVEL_TEST_DEADLINE "$ENV{BRIVEL_TEST_DEADLINE}")
endif()
if(NOT BRIVEL_TEST_DEADLINE MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "BRIVEL_TEST_DEADLINE must be a number of seconds, not '${BRIVEL_TEST_DEADLINE}'")
endif()
math(EXPR BRIVEL_TEST_TIMEOUT "${BRIVEL_TEST_DEADLINE} * 5 / 4")
set(BRIVEL_TEST_PROPERTIES TIMEOUT ${BRIVEL_TEST_TIMEOUT} ENVIRONMENT "BRIVEL_TEST_DEADLINE=${BRIVEL_TEST_DEADLINE}")

find_package(GTest)
if(GTest_FOUND)
  include(GoogleTest)
  # Without the toolkit, so that each case starts in milliseconds.
  add_executable(brivel-host-tests
    src/tests/assets_test.cpp
    src/tests/commands_test.cpp
    src/tests/file_write_test.cpp
    src/tests/path_scope_test.cpp
    src/tests/permissions_test.cpp
    src/tools/asset_packer.cpp)
  target_link_libraries(brivel-host-tests PRIVATE brivel_context GTest::gtest_main PkgConfig::BROTLIENC)
  target_compile_definitions(brivel-host-tests PRIVATE BRIVEL_DIST_DIR="${BRIVEL_DIST_DIR}")
  target_precompile_headers(brivel-host-tests PRIVATE <gtest/gtest.h> <nlohmann/json.hpp>)
  gtest_discover_tests(brivel-host-tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES ${BRIVEL_TEST_PROPERTIES})

  add_executable(brivel-startup-tests src/tests/startup_test.cpp)
  target_link_libraries(brivel-startup-tests PRIVATE brivel_host GTest::gtest_main)
  gtest_discover_tests(brivel-startup-tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES ${BRIVEL_TEST_PROPERTIES})
else()
  message(WARNING "GoogleTest not found: the host unit tests are not built")
endif()

# ---- end to end: the real window under a virtual display

add_executable(brivel-driver-host src/tests/e2e/driver_host.cpp)
target_link_libraries(brivel-driver-host PRIVATE brivel_host)
add_executable(brivel-close-window src/tests/e2e/close_window.cpp)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(brivel-close-window PRIVATE PkgConfig::X11)
add_executable(brivel-drag-source src/tests/e2e/drag_source.cpp)
target_link_libraries(brivel-drag-source PRIVATE PkgConfig::GTK)

set(BRIVEL_E2E "${CMAKE_SOURCE_DIR}/src/tests/e2e")
find_program(XVFB Xvfb)
add_test(NAME e2e.no_display COMMAND bash "${BRIVEL_E2E}/no_display.sh" $<TARGET_FILE:brivel>)
if(XVFB)
  set(BRIVEL_XVFB bash "${BRIVEL_E2E}/xvfb.sh")
  add_test(NAME e2e.window
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/window.sh" $<TARGET_FILE:brivel> $<TARGET_FILE:brivel-close-window>)
  add_test(NAME e2e.page COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/page.sh" $<TARGET_FILE:brivel-driver-host>)
  foreach(mode accept cancel)
    add_test(NAME e2e.save_dialog_${mode}
             COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/save_dialog.sh" $<TARGET_FILE:brivel-driver-host> ${mode})
  endforeach()
  add_test(NAME e2e.save_dialog_picks
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/save_dialog_picks.sh" $<TARGET_FILE:brivel-driver-host>)
  add_test(NAME e2e.storage COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/storage.sh" $<TARGET_FILE:brivel-driver-host>)
  add_test(NAME e2e.drop_file
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/drop_file.sh" $<TARGET_FILE:brivel-driver-host>
                   $<TARGET_FILE:brivel-drag-source>)
  add_test(NAME e2e.write_order COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/write_order.sh" $<TARGET_FILE:brivel-driver-host>)
  add_test(NAME e2e.close_during_write
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/close_during_write.sh" $<TARGET_FILE:brivel-driver-host>
                   $<TARGET_FILE:brivel-close-window>)
  # Needs loop mounts and fsfreeze; skipped where they are not allowed.
  add_test(NAME e2e.close_frozen_write
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/close_frozen_write.sh" $<TARGET_FILE:brivel-driver-host>)
  set_tests_properties(e2e.close_frozen_write PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME e2e.setup_failure COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/setup_failure.sh" $<TARGET_FILE:brivel>)
  add_test(NAME e2e.studio_export
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/studio_export.sh" $<TARGET_FILE:brivel-driver-host>
                   $<TARGET_FILE:brivel-close-window>)
  add_test(NAME e2e.export_full_disk
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/export_full_disk.sh" $<TARGET_FILE:brivel-driver-host>
                   $<TARGET_FILE:brivel-close-window>)
  add_test(NAME e2e.color_keyboard
           COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/color_keyboard.sh" $<TARGET_FILE:brivel-driver-host>)
  add_test(NAME e2e.logo_upload COMMAND ${BRIVEL_XVFB} bash "${BRIVEL_E2E}/logo_upload.sh" $<TARGET_FILE:brivel-driver-host>)
else()
  message(WARNING "Xvfb not found: the end-to-end host tests are not run")
endif()
# Every end-to-end case above, and any added to it, runs with the deadline; each but the one without
# a display runs a whole web engine (several processes): two cores' worth each.
get_property(brivel_e2e_tests DIRECTORY PROPERTY TESTS)
list(FILTER brivel_e2e_tests INCLUDE REGEX "^e2e\\.")
set_tests_properties(${brivel_e2e_tests} PROPERTIES ${BRIVEL_TEST_PROPERTIES} PROCESSORS 2)
set_tests_properties(e2e.no_display PROPERTIES PROCESSORS 1)
