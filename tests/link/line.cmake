# The framed line, the controller access object and the conversions.
varomek_test(link_line_test LABEL link
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/LineFrameTest.cpp ${CMAKE_CURRENT_LIST_DIR}/LineSocketTest.cpp
  LIBS varomek_link)

# The same link against the emulated units.
if(TARGET varomek_emulator)
  varomek_test(link_line_emulator_test LABEL link
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/LineEmulatorTest.cpp
    LIBS varomek_link varomek_emulator)
endif()
if(TARGET link_line_emulator_test)
  add_dependencies(link_line_emulator_test varomek-linkcli)
  target_compile_definitions(link_line_emulator_test PRIVATE VAROMEK_LINKCLI="$<TARGET_FILE:varomek-linkcli>")
endif()
