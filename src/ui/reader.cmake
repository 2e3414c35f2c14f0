# The reader: the block list and its views, the reader screen with its view model, the selection,
# the marks, the outline, find in the article, the media image provider, the reader settings sheet,
# the figure viewer and the PDF page.
list(APPEND velmo_ui_qml
  reader/PageIcon.qml
  reader/ReaderIcon.qml
  reader/ReaderBarButton.qml
  reader/SegmentedChoice.qml
  reader/TranslateAction.qml
  reader/BlockView.qml
  reader/FigureViewer.qml
  reader/ReaderSettingsSheet.qml
  reader/PdfScreen.qml
  reader/SelectionBarButton.qml
  reader/SelectionBar.qml
  reader/FindBar.qml
  reader/OutlineList.qml
  reader/ReaderScreen.qml
)
list(APPEND velmo_ui_sources
  reader/reader_colors.h reader/reader_colors.cpp
  reader/reader_marks.h reader/reader_marks.cpp
  reader/article_finder.h reader/article_finder.cpp
  reader/reader_find.h reader/reader_find.cpp
  reader/outline_model.h reader/outline_model.cpp
  reader/media_image_provider.h reader/media_image_provider.cpp
  reader/block_list_model.h reader/block_list_model.cpp
  reader/block_formatter.h reader/block_formatter.cpp
  reader/reader_selection.h reader/reader_selection.cpp
  reader/reader_model.h reader/reader_model.cpp reader/reader_annotating.cpp
)
list(APPEND velmo_ui_include_dirs reader)
