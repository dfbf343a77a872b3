list(APPEND SHELL_SOURCES Definition.h)
# Shared records, utilities and the file, date and text services of TSystemData.
list(APPEND SHELL_SOURCES VmkRecords.h VmkRecords.cpp ZoneRecords.h)
list(APPEND SHELL_SOURCES SystemDataFiles.cpp)
list(APPEND SHELL_SOURCES Utils.h Utils.cpp)
