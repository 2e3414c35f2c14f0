# The library screen over 10,000 articles: first frame, a sync of 50, a filter keystroke, and the
# peak memory of scrolling the whole grid with covers.
velmo_add_bench(bench_shelf SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_shelf.cpp LIBS velmo_ui velmo_uiplugin)
