velmo_add_test(tst_l10n SOURCES tst_l10n.cpp)
velmo_add_test(tst_api_errors SOURCES tst_api_errors.cpp)

# Fails when any text in the sources (C++ and QML under src/) lacks a finished Portuguese
# translation in the catalogue: it runs lupdate on a copy of the catalogue.
velmo_add_test(tst_catalogue SOURCES tst_catalogue.cpp)
target_compile_definitions(tst_catalogue PRIVATE
  VELMO_LUPDATE="$<TARGET_FILE:Qt6::lupdate>"
  VELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}/src"
  VELMO_CATALOGUE="${PROJECT_SOURCE_DIR}/translations/velmo_pt_BR.ts")
