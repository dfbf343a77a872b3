# TSystemData itself, the main settings file, the communication table and the folder settings.
list(APPEND SHELL_SOURCES
  SystemData.h SystemData.cpp
  SettingsRecords.h SettingsRecords.cpp
  FolderSetting.h FolderSetting.cpp
  DisplayFormat.h DisplayFormat.cpp)
