# The library's full-text index: building it for 2,000 articles of about 5,000 words, queries over
# it, and the longest stall of the UI thread while the indexer builds it in the background.
velmo_add_bench(bench_text_index SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_text_index.cpp LIBS Qt6::Sql)
