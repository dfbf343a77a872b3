# Collection from 32 emulated units: throughput, latency and the overrun limit.
varomek_bench(bench_link_collection SOURCES ${CMAKE_CURRENT_LIST_DIR}/CollectionBench.cpp
  LIBS varomek_link varomek_emulator)
