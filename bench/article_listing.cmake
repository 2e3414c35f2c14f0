# The article list of a 10,000-article account through the real server: the whole list, and an idle
# incremental pass (GET /articles?since=REV with nothing changed).
if(TARGET velmo_server_fixture)
  velmo_add_bench(bench_article_listing SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_article_listing.cpp
    LIBS velmo_server_fixture Qt6::Sql)
endif()
