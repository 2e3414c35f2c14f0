# The reader screen on a 300,000-character article: opening, jumping, font-size changes, marks,
# find in the article and the memory it takes.
velmo_add_bench(bench_reader SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_reader.cpp LIBS velmo_ui velmo_uiplugin)
