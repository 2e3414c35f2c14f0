# The keyboard: the shortcuts model checked against the QML sources, and in real windows the focus
# ring, the shortcuts sheet, the destination keys, the state dots and the tiles' names.
velmo_add_test(tst_shortcuts_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_shortcuts_model.cpp LIBS velmo_ui)
target_compile_definitions(tst_shortcuts_model PRIVATE VELMO_QML_SOURCES="${PROJECT_SOURCE_DIR}/src/ui")
velmo_add_test(tst_keys SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_keys.cpp LIBS velmo_qml_harness)
