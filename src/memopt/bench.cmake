# Included from bench/: the freeing engine against a plain allocate-touch-free
# of the same size (memopt_bench [MEGABYTES] [RUNS]).
add_executable(memopt_bench ${CMAKE_SOURCE_DIR}/bench/memopt_bench.cpp)
target_link_libraries(memopt_bench PRIVATE memopt)
# Processor time of the staged memory programs while they idle (run by hand).
add_executable(tdmk_cpu_bench ${CMAKE_SOURCE_DIR}/bench/tdmk_cpu_bench.cpp)
# The tray's one-second handler with automatic emptying off and on (tdmk_tick_bench [TICKS] [ROUNDS]).
add_executable(tdmk_tick_bench ${CMAKE_SOURCE_DIR}/bench/tdmk_tick_bench.cpp $<TARGET_OBJECTS:traylet_res>)
target_link_libraries(tdmk_tick_bench PRIVATE tray_app)
