# Files dropped on the window: the drop area and the singleton that hands them to the host.
list(APPEND velmo_ui_qml app/FileDropArea.qml)
list(APPEND velmo_ui_sources incoming/file_drop.h incoming/file_drop.cpp)
list(APPEND velmo_ui_include_dirs incoming)

# The application icon, for the window (the desktop file names the installed one).
qt_add_resources(velmo_ui velmo_app_icon
  PREFIX "/Velmo/icons"
  BASE "${PROJECT_SOURCE_DIR}/packaging/icons"
  FILES "${PROJECT_SOURCE_DIR}/packaging/icons/velmo-256.png")

include("${PROJECT_SOURCE_DIR}/packaging/install.cmake")
