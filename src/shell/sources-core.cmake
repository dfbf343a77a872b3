list(APPEND SHELL_SOURCES Definition.h)
