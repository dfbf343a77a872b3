varomek_test(platform_dates_tests LABEL platform
  SOURCES DateTextTest.cpp
  LIBS varomek_platform)
