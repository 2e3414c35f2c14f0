# The main window's placement and its keyboard conventions.
velmo_add_test(tst_window_placement SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_window_placement.cpp LIBS velmo_ui)
