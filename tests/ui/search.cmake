# The search destination: the screen's view model against the in-process server and local
# stand-ins of the scholarly services, and the screen itself offscreen and in the main window.
velmo_add_test(tst_search_screen_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_search_screen_model.cpp
  LIBS velmo_ui velmo_scholarly_upstream)
velmo_add_test(tst_search_screen SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_search_screen.cpp
  LIBS velmo_qml_harness velmo_scholarly_upstream)
# The main-window case converts a PDF on the in-process server: it runs alone.
set_tests_properties(tst_search_screen PROPERTIES RUN_SERIAL TRUE)
