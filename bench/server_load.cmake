# Throughput and p99 latency of the real velmo-server at 1, 2 and 4 threads (GET /health, GET /articles
# of 10,000 articles) against a one-worker nginx serving a static file in the same run; the load comes
# from this program started again as a second process. nginx (nginx-light) is in .ci/bench-packages.
velmo_add_bench(bench_server_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_server_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generated_library.h LIBS velmo_server_lib Qt6::Network)
target_compile_definitions(bench_server_load PRIVATE VELMO_SERVER_EXE="$<TARGET_FILE:velmo-server>")
add_dependencies(bench_server_load velmo-server)
