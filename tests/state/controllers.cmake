# The library and annotations controllers, against the in-memory Velmo server of tests/data.
velmo_add_test(tst_library_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_library_controller.cpp)
target_include_directories(tst_library_controller PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../data)
velmo_add_test(tst_annotations_controller SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_annotations_controller.cpp)
target_include_directories(tst_annotations_controller PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../data)
# The full-text index on real SQLite files, and the indexer on a library controller.
velmo_add_test(tst_library_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_library_index.cpp LIBS Qt6::Sql)
