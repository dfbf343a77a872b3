# TSystemData, the main settings file, the communication table and the folder settings.
varomek_test(shell_settings_tests LABEL shell
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SettingsRecordsTest.cpp
  LIBS varomek_shell)
