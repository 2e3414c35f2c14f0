velmo_add_bench(bench_sync SOURCES bench_sync.cpp LIBS velmo_test_support)
