# The collection tick: cost per stored result, and results per second end to end.
if(TARGET varomek_app AND TARGET varomek_emulator)
  varomek_bench(bench_shell_collect SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionBench.cpp
    LIBS varomek_app varomek_emulator)
  target_include_directories(bench_shell_collect PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
