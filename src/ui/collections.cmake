# Collections: the library tab's collections view, a collection's page, and the sheets and dialog
# that create, fill and rename collections.
list(APPEND velmo_ui_qml
  collections/CollectionDot.qml
  collections/ColorSwatch.qml
  collections/CollectionCard.qml
  collections/CollectionsView.qml
  collections/NewCollectionSheet.qml
  collections/AddToCollectionSheet.qml
  collections/RenameCollectionDialog.qml
  collections/CollectionScreen.qml
)
list(APPEND velmo_ui_sources
  collections/collection_format.h collections/collection_format.cpp
  collections/collections_link.h collections/collections_link.cpp
  collections/collections_view_model.h collections/collections_view_model.cpp
  collections/collection_screen_model.h collections/collection_screen_model.cpp
  collections/article_checklist_model.h collections/article_checklist_model.cpp
  collections/collection_sheet_models.h collections/collection_sheet_models.cpp
)
list(APPEND velmo_ui_include_dirs collections)
