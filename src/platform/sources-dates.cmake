# Date-time values and their texts by pattern.
list(APPEND PLATFORM_SOURCES DateText.cpp)
