# The framed UDP line, the controller access object and the value conversions.
list(APPEND LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Udp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinComms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.cpp)
