# What converting in a child process costs: velmo-convert with the server's checks of its output,
# next to the in-process conversion it replaced, on the same generated PDFs.
if(TARGET velmo_server_lib AND TARGET velmo-convert)
  velmo_add_bench(bench_conversion_child
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_conversion_child.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../tests/server/pdf_samples.cpp
    LIBS velmo_server_lib Qt6::Gui)
  target_include_directories(bench_conversion_child PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/server)
  add_dependencies(bench_conversion_child velmo-convert)
endif()
