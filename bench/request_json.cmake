# Reading JSON request bodies: the shape check and parse of the largest bodies a route takes.
if(TARGET velmo_server_lib)
  velmo_add_bench(bench_request_json SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_request_json.cpp LIBS velmo_server_lib)
endif()
