# Adapter list and host routes (recording and disabled backends only; never the rtnetlink one).
varomek_test(platform_routes_tests LABEL platform
  SOURCES RoutesTest.cpp
  LIBS varomek_platform)
