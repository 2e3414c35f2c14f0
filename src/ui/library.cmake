# The library destination: the library screen and the shelf pieces it shares with the collection
# screens (grid and list of articles, covers, state tags and dots, filters, menus and pickers).
set_source_files_properties(shelf/ReadingStateL10n.qml PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
list(APPEND velmo_ui_qml
  shelf/ReadingStateL10n.qml
  shelf/SelectionCheck.qml
  shelf/SheetHeader.qml
  shelf/CoverImage.qml
  shelf/CoverVeil.qml
  shelf/TopicStrip.qml
  shelf/StateMenu.qml
  shelf/StateTag.qml
  shelf/StateDot.qml
  shelf/MoreMenu.qml
  shelf/ShelfTile.qml
  shelf/ShelfRow.qml
  shelf/ShelfGrid.qml
  shelf/ShelfList.qml
  shelf/ViewModeButton.qml
  shelf/SortButton.qml
  shelf/PickerSheet.qml
  shelf/ShelfFilters.qml
  shelf/ReadingStatePicker.qml
  shelf/SelectionActionsBar.qml
  library/UploadTile.qml
  library/EmptyShelf.qml
  library/TextSearchResults.qml
  library/LibraryScreen.qml
)
list(APPEND velmo_ui_sources
  shelf/shelf_format.h shelf/shelf_format.cpp
  shelf/shelf_model.h shelf/shelf_model.cpp
  shelf/cover_image_provider.h shelf/cover_image_provider.cpp
  shelf/article_actions.h shelf/article_actions.cpp
  shelf/picker_options_model.h shelf/picker_options_model.cpp
  library/uploads_model.h library/uploads_model.cpp
  library/library_screen_model.h library/library_screen_model.cpp
  library/text_search_model.h library/text_search_model.cpp
)
list(APPEND velmo_ui_include_dirs shelf library)
