# Collections: the view models on real controllers over the scripted server, and the screens and
# sheets offscreen, driven by their keys, with an end-to-end run in the main window.
velmo_add_test(tst_collections_models SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_collections_models.cpp LIBS velmo_ui)
target_include_directories(tst_collections_models PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
velmo_add_test(tst_collections_screens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_collections_screens.cpp
  LIBS velmo_qml_harness)
target_include_directories(tst_collections_screens PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../data)
velmo_add_test(tst_collections_end_to_end SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_collections_end_to_end.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
set_tests_properties(tst_collections_end_to_end PROPERTIES RUN_SERIAL TRUE)
