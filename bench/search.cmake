# Search over the four scholarly sources: parsing their answers, merging a page, and a whole page
# through the server's search against local stand-ins that answer after set delays.
if(TARGET velmo_scholarly_upstream)
  velmo_add_bench(bench_search SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp LIBS velmo_scholarly_upstream)
endif()
