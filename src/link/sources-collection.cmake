# Result collection: unit poll, receive threads, result ring and decoding.
list(APPEND LINK_SOURCES
  UnitStatus.h UnitStatus.cpp
  ResultDecode.h ResultDecode.cpp
  DataManager.h DataManager.cpp
  WinSocketPoll.cpp
  ReceiveThread.h ReceiveThread.cpp)
