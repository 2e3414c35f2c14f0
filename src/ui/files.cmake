# The file dialogs (QFileDialog: the desktop's own where the platform has one, Qt's widget dialog
# otherwise) and where they start, what their answers become and how a copy is written.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
target_link_libraries(velmo_ui PUBLIC Qt6::Widgets)
list(APPEND velmo_ui_sources
  app/file_picker.h app/file_picker.cpp
  app/file_places.h app/file_places.cpp
)
