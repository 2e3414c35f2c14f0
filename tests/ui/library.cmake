# The library destination: the shelf's rules and list models (under QAbstractItemModelTester), the
# screen's view model over an HTTP fake of the server, and the screen itself offscreen, alone and in
# the main window against the in-process server.
velmo_add_test(tst_shelf_format SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_shelf_format.cpp LIBS velmo_ui)
velmo_add_test(tst_shelf_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_shelf_model.cpp LIBS velmo_ui)
target_include_directories(tst_shelf_model PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
velmo_add_test(tst_library_screen_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_library_screen_model.cpp LIBS velmo_ui)
target_include_directories(tst_library_screen_model PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
velmo_add_test(tst_library_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_library_screen.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
# The end-to-end case converts PDFs on the in-process server: it runs alone.
set_tests_properties(tst_library_screen PROPERTIES RUN_SERIAL TRUE)
# The search of all text in the main window, against the in-process server (converts PDFs: alone).
velmo_add_test(tst_text_search_end_to_end SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_text_search_end_to_end.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
set_tests_properties(tst_text_search_end_to_end PROPERTIES RUN_SERIAL TRUE)
# The search of all text as a view model, on a real index.
velmo_add_test(tst_text_search_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_text_search_model.cpp LIBS velmo_ui)
