# PDF conversion next to pdftotext (poppler-utils) on the same PDFs, and upload-to-ready through the
# in-process server.
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_conversion
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_conversion.cpp
    LIBS velmo_server_fixture velmo_server_lib Qt6::Gui)
endif()
