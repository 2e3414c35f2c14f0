# The main window's placement: the size and position it opens at and remembers between runs.
list(APPEND velmo_ui_sources app/window_placement.h app/window_placement.cpp)
