# The conversion quality report over the corpus of real papers (tools/corpus/fetch.sh fetches them).
# A tool, not a benchmark or a test: `./velmo corpus` runs it.
if(TARGET velmo_server_lib)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CORPUS_POPPLER REQUIRED IMPORTED_TARGET poppler-qt6)
  add_executable(velmo-corpus-report ${CMAKE_CURRENT_LIST_DIR}/corpus_report.cpp ${CMAKE_CURRENT_LIST_DIR}/corpus_metrics.cpp)
  target_compile_definitions(velmo-corpus-report PRIVATE
    VELMO_CORPUS_TRUTH="${CMAKE_SOURCE_DIR}/tools/corpus/truth.json")
  target_link_libraries(velmo-corpus-report PRIVATE velmo_server_lib velmo_core PkgConfig::CORPUS_POPPLER Qt6::Gui
    velmo_warnings)
endif()
