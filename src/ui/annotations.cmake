# The references destination: works and their excerpts, the record dialog, and the pieces shared
# with the reader's side panel (excerpt card, style tag, work tile, new-work dialog).
list(APPEND velmo_ui_qml
  annotations/ReferenceIcon.qml
  annotations/FormatTag.qml
  annotations/ActionChip.qml
  annotations/MenuRow.qml
  annotations/WorkTile.qml
  annotations/ExcerptCard.qml
  annotations/NewWorkDialog.qml
  annotations/BiblioDialog.qml
  annotations/WorkView.qml
  annotations/QuoteBox.qml
  annotations/Option.qml
  annotations/SaveSheet.qml
  annotations/SidePanel.qml
  annotations/ReferencesScreen.qml
)
list(APPEND velmo_ui_sources
  annotations/row_list_model.h annotations/row_list_model.cpp
  annotations/references_model.h annotations/references_model.cpp
  annotations/work_view_model.h annotations/work_view_model.cpp
  annotations/biblio_dialog_model.h annotations/biblio_dialog_model.cpp
  annotations/new_work_model.h annotations/new_work_model.cpp
  annotations/excerpt_source.h annotations/excerpt_source.cpp
  annotations/side_panel_model.h annotations/side_panel_model.cpp
  annotations/save_sheet_model.h annotations/save_sheet_model.cpp
)
list(APPEND velmo_ui_include_dirs annotations)
