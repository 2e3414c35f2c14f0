# The collections over a library of 10,000 articles: opening the new-collection sheet to its first
# frame, and recomputing the cards of 1,040 collections after a change.
velmo_add_bench(bench_collections SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_collections.cpp LIBS velmo_ui velmo_uiplugin)
