# The profile area: view models of the profile, terms and legal pages, server form and sources
# screen, and their QML screens loaded offscreen and driven through their keys.
velmo_add_test(tst_profile_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_profile_model.cpp
  LIBS velmo_ui velmo_server_fixture)
velmo_add_test(tst_setup_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_setup_model.cpp
  LIBS velmo_ui velmo_server_fixture)
velmo_add_test(tst_sources_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_sources_model.cpp LIBS velmo_ui)
velmo_add_test(tst_legal_models SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_legal_models.cpp
  LIBS velmo_ui velmo_server_fixture)
velmo_add_test(tst_profile_screens SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_profile_screens.cpp
  LIBS velmo_qml_harness velmo_server_fixture)
# The main-window test drives sign-out with timers and sockets: it runs alone.
set_tests_properties(tst_profile_screens PROPERTIES RUN_SERIAL TRUE)
