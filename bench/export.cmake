# The export of a work of 50 excerpts: pandoc (Word), pandoc and WeasyPrint (PDF), per style.
if(TARGET velmo_server_lib)
  velmo_add_bench(bench_export SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_export.cpp LIBS velmo_server_lib)
endif()
