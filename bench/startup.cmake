# Start-up of the whole application (settings, root, QML window, library) with a 10,000-article
# library and a session whose server cannot be reached.
velmo_add_bench(bench_startup SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp LIBS velmo_ui velmo_uiplugin)
