# Waveform utility shared by the result ring and the waveform windows.
list(APPEND SHELL_SOURCES WaveUtil.h WaveUtil.cpp)
