# From importing a PDF to reading it: the library controller's automatic sync against the in-process
# server, with and without asking again while the article waits for its conversion.
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_readable
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_readable.cpp
    LIBS velmo_server_fixture velmo_server_lib Qt6::Gui Qt6::Quick)
endif()
