add_executable(bench_scaling ${CMAKE_CURRENT_LIST_DIR}/scaling_bench.cpp)
target_link_libraries(bench_scaling PRIVATE board benchmark::benchmark)
