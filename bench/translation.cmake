# Translation with the default offline engine: speed on a 30,000-word article and time to "ready".
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_translation
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_translation.cpp
    LIBS velmo_server_fixture velmo_server_lib Qt6::Gui)
endif()
