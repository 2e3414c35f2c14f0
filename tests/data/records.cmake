velmo_add_test(tst_models SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_models.cpp)
velmo_add_test(tst_annotations SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_annotations.cpp)
velmo_add_test(tst_local_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_library.cpp)
velmo_add_test(tst_local_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_local_store.cpp)

# The crash-safety test kills this writer at random points of repeated saves.
add_executable(store_writer ${CMAKE_CURRENT_LIST_DIR}/store_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/sample_library.h)
target_link_libraries(store_writer PRIVATE velmo_core velmo_warnings)
velmo_add_test(tst_store_crash SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_crash.cpp)
target_compile_definitions(tst_store_crash PRIVATE STORE_WRITER="$<TARGET_FILE:store_writer>")
add_dependencies(tst_store_crash store_writer)
velmo_add_test(tst_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_json.cpp)
