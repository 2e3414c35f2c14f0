# PDF conversion next to pdftotext (poppler-utils) on the same generated PDFs.
if(TARGET velmo_server_lib)
  velmo_add_bench(bench_conversion
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_conversion.cpp
            ${CMAKE_CURRENT_LIST_DIR}/../tests/server/pdf_samples.cpp
    LIBS velmo_server_lib Qt6::Gui)
  target_include_directories(bench_conversion PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../tests/server)
endif()
