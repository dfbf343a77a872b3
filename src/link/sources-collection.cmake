# Result collection: unit poll, receive threads, result ring and decoding.
list(APPEND LINK_SOURCES
  UnitStatus.h UnitStatus.cpp
  ResultDecode.h ResultDecode.cpp
  DataManager.h DataManager.cpp
  WinSocketPoll.cpp
  ReceiveThread.h ReceiveThread.cpp)

# varomek-collectdemo: the four threads against emulated units, with figures every second.
if(TARGET varomek_emulator OR EXISTS ${CMAKE_SOURCE_DIR}/emulator/CMakeLists.txt)
  add_executable(varomek-collectdemo ${CMAKE_CURRENT_LIST_DIR}/tools/CollectDemo.cpp)
  target_link_libraries(varomek-collectdemo PRIVATE varomek_link varomek_emulator)
endif()
