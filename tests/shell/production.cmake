# Production date and the in-memory result histories.
varomek_test(shell_production_tests LABEL shell
  SOURCES ProductionDateTest.cpp ResultHistoryTest.cpp
  LIBS varomek_shell)
