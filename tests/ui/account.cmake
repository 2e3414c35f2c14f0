# The account screens: the kit, the view models and the screens loaded offscreen.
velmo_add_test(tst_account_kit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_account_kit.cpp LIBS velmo_qml_harness)
