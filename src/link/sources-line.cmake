# The framed UDP line, the controller access object and the value conversions.
list(APPEND LINK_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Udp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinSocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WinComms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Conversions.cpp)

# The command-line tool on the link: reads the program folder's settings like the program does.
add_executable(varomek-linkcli ${CMAKE_CURRENT_LIST_DIR}/tools/LinkCli.cpp)
target_link_libraries(varomek-linkcli PRIVATE varomek_link)
