# Adapter list and host routes (the rtnetlink backend is a library of its own, below).
list(APPEND PLATFORM_SOURCES Routes.cpp)
