# Fixture applets for the Tweak UI tests: one DLL per behaviour, named *.cpl.
set(TWEAKS_FIXTURE_APPLETS "")
foreach(variant IN ITEMS 1 2 3 4 5)
  set(name cplfix${variant})
  add_library(${name} SHARED ${CMAKE_CURRENT_LIST_DIR}/cpl_fixture.cpp ${CMAKE_CURRENT_LIST_DIR}/cpl_fixture.rc)
  target_compile_definitions(${name} PRIVATE CPL_VARIANT=${variant})
  target_link_options(${name} PRIVATE -Wl,--kill-at)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".cpl"
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/tweaks-fixtures)
  list(APPEND TWEAKS_FIXTURE_APPLETS ${name})
endforeach()

# Fill timing against bare walks; run by hand under Wine (not a CTest entry).
add_executable(tweaks_fill_bench ${CMAKE_CURRENT_LIST_DIR}/fill_bench.cpp)
target_link_libraries(tweaks_fill_bench PRIVATE tweaks shlwapi)
