# The account screens: the kit, the view models and the screens loaded offscreen.
velmo_add_test(tst_account_kit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_account_kit.cpp LIBS velmo_qml_harness)
velmo_add_test(tst_account_models SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_account_models.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
velmo_add_test(tst_account_screens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_account_screens.cpp LIBS velmo_qml_harness)
# The application-root test drives the account flows end to end against the local server.
target_link_libraries(tst_velmo_app PRIVATE velmo_server_fixture)
