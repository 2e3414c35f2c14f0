# The references area: its view models on real controllers over the scripted Velmo server (the
# export over the in-process one), and its screens offscreen and in the main window against the
# in-process server with the real export.
velmo_add_test(tst_references_models SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_references_models.cpp
  LIBS velmo_ui velmo_server_fixture)
target_include_directories(tst_references_models PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
velmo_add_test(tst_references_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_references_screen.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
target_include_directories(tst_references_screen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
# The main-window test exports real documents: it runs alone.
set_tests_properties(tst_references_screen PROPERTIES RUN_SERIAL TRUE)
