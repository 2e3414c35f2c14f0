# The search destination: the search screen, its result cards and their view models.
list(APPEND velmo_ui_qml
  search/ResultCard.qml
  search/SearchScreen.qml
)
list(APPEND velmo_ui_sources
  search/search_results_model.h search/search_results_model.cpp
  search/search_screen_model.h search/search_screen_model.cpp
)
