# Translation with the default offline engine: speed on a 30,000-word article, time to "ready", and
# quality on the evaluation set of tools/translation for every Apertium route.
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_translation
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_translation.cpp ${CMAKE_CURRENT_LIST_DIR}/translation_quality.h
      ${CMAKE_CURRENT_LIST_DIR}/translation_quality.cpp
    LIBS velmo_server_fixture velmo_server_lib Qt6::Gui)
  target_compile_definitions(bench_translation PRIVATE
    VELMO_TRANSLATION_EVAL="${CMAKE_CURRENT_LIST_DIR}/../tools/translation/eval.tsv")
endif()
