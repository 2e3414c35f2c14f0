# Incoming files, later launches and the drop area. The platform tests live in tests/platform
# with the module they test, and are registered here with the tests that need the QML layer.
set(velmo_platform_tests "${CMAKE_CURRENT_SOURCE_DIR}/../platform")
velmo_add_test(tst_incoming_files SOURCES ${velmo_platform_tests}/tst_incoming_files.cpp)
velmo_add_test(tst_incoming_host SOURCES ${velmo_platform_tests}/tst_incoming_host.cpp)

# The second launch runs the real application executable against a first instance in the test.
velmo_add_test(tst_second_launch SOURCES ${velmo_platform_tests}/tst_second_launch.cpp
  LIBS velmo_ui velmo_uiplugin velmo_server_fixture)
target_compile_definitions(tst_second_launch PRIVATE VELMO_APP_EXE="$<TARGET_FILE:velmo>")
add_dependencies(tst_second_launch velmo)

velmo_add_test(tst_file_drop_area SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_file_drop_area.cpp LIBS velmo_qml_harness)

# The desktop file as installed must satisfy the freedesktop.org rules (when the checker exists).
find_program(VELMO_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(VELMO_DESKTOP_FILE_VALIDATE)
  add_test(NAME tst_desktop_file
    COMMAND ${VELMO_DESKTOP_FILE_VALIDATE} "${PROJECT_SOURCE_DIR}/packaging/linux/velmo.desktop")
endif()
