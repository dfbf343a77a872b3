# Receive settings and the waveform utility.
varomek_test(test_shell_receive LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReceiveSettingTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WaveUtilTest.cpp
  LIBS varomek_shell)
