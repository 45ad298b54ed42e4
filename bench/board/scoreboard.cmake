add_executable(bench_board ${CMAKE_CURRENT_LIST_DIR}/scoreboard_bench.cpp)
target_link_libraries(bench_board PRIVATE board benchmark::benchmark)
