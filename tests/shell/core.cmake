# Shared records, utilities and the file, date and text services.
varomek_test(shell_core_tests LABEL shell
  SOURCES CoreRecordsTest.cpp CoreServicesTest.cpp
  LIBS varomek_shell)
