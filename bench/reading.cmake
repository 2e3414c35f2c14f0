velmo_add_bench(bench_reading SOURCES bench_reading.cpp)
