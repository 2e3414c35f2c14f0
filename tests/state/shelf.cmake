velmo_add_test(tst_shelf_query SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_shelf_query.cpp)
