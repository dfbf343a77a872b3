# Receive settings: what the system collects from each unit.
list(APPEND SHELL_SOURCES ReceiveSetting.h ReceiveSetting.cpp)
