# Where the file dialogs start, what their answers become and how a copy is written, on real
# folders and files.
velmo_add_test(tst_file_places SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_file_places.cpp LIBS velmo_ui)
