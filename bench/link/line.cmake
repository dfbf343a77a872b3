# The link's speed against the emulated units, beside plain UDP ping-pong.
if(TARGET varomek_emulator)
  varomek_bench(bench_link_line SOURCES ${CMAKE_CURRENT_LIST_DIR}/LineBench.cpp LIBS varomek_link varomek_emulator)
endif()
