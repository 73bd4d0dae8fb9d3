# Included from bench/: the freeing engine against a plain allocate-touch-free
# of the same size (memopt_bench [MEGABYTES] [RUNS]).
add_executable(memopt_bench ${CMAKE_SOURCE_DIR}/bench/memopt_bench.cpp)
target_link_libraries(memopt_bench PRIVATE memopt)
# Processor time of the staged memory programs while they idle (run by hand).
add_executable(tdmk_cpu_bench ${CMAKE_SOURCE_DIR}/bench/tdmk_cpu_bench.cpp)
