# Production date and the in-memory result histories (results group).
list(APPEND SHELL_SOURCES ProductionDate.cpp ProductionDate.h ResultHistory.cpp ResultHistory.h)
