# Adapter list and host routes.
list(APPEND PLATFORM_SOURCES Routes.cpp)

# The rtnetlink backend is built only with VAROMEK_NETLINK_ROUTES and linked only into the program
# (never a test); its object registers it as the system backend before main, and the HostRoutes
# setting then switches it on.
if(VAROMEK_NETLINK_ROUTES)
  add_library(varomek_routes_netlink OBJECT NetlinkRoutes.cpp NetlinkRoutes.h)
  target_include_directories(varomek_routes_netlink PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(varomek_routes_netlink PUBLIC varomek_platform)
  target_compile_definitions(varomek_routes_netlink PUBLIC VAROMEK_NETLINK_ROUTES=1)
  # The program target is made later in the tree: link it once the whole tree is read.
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR}
                 CALL target_link_libraries varomek PRIVATE varomek_routes_netlink)
endif()
