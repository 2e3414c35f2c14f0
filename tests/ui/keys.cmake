# The keyboard: the shortcuts model checked against the QML sources (the focus ring, the sheet and
# the destination keys are tested with the shell, the window and the library screen).
velmo_add_test(tst_shortcuts_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tst_shortcuts_model.cpp LIBS velmo_ui)
target_compile_definitions(tst_shortcuts_model PRIVATE VELMO_QML_SOURCES="${PROJECT_SOURCE_DIR}/src/ui")
