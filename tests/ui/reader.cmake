# The reader: its view model against a library on disk, and the reader screen driven offscreen.
velmo_add_test(tst_reader_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_model.cpp LIBS velmo_ui)
velmo_add_test(tst_reader_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_screen.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
# The main window against the in-process server, with sync: it runs alone.
velmo_add_test(tst_reader_end_to_end SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_end_to_end.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
set_tests_properties(tst_reader_end_to_end PROPERTIES RUN_SERIAL TRUE)
# Annotating in the reader on its view models: marks, selections, actions, the panel and the sheet.
velmo_add_test(tst_reader_annotating SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_annotating.cpp LIBS velmo_ui)
velmo_add_test(tst_reader_annotating_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_annotating_screen.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
# Find in the article and the outline on content built by the test.
velmo_add_test(tst_reader_find SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_find.cpp LIBS velmo_ui)
velmo_add_test(tst_reader_find_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_reader_find_screen.cpp
  LIBS velmo_qml_harness)
