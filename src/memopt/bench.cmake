# Included from bench/: the freeing engine against a plain allocate-touch-free
# of the same size (memopt_bench [MEGABYTES] [RUNS]).
add_executable(memopt_bench ${CMAKE_SOURCE_DIR}/bench/memopt_bench.cpp)
target_link_libraries(memopt_bench PRIVATE memopt)
