# Annotation writes through the real server: one PUT next to an account of 0 and of 50,000 records,
# a batch of 500, and the recount of an account that each write used to pay.
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_annotation_writes SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_annotation_writes.cpp
    LIBS velmo_server_fixture)
endif()
