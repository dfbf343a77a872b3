# Adapter list and host routes.
list(APPEND PLATFORM_SOURCES Routes.cpp)

# The rtnetlink backend is a library of its own that only the program links (never a test), and
# only in a build with VAROMEK_NETLINK_ROUTES; the HostRoutes setting then switches it on.
if(VAROMEK_NETLINK_ROUTES)
  add_library(varomek_routes_netlink STATIC NetlinkRoutes.cpp NetlinkRoutes.h)
  target_include_directories(varomek_routes_netlink PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(varomek_routes_netlink PUBLIC varomek_platform)
  target_compile_definitions(varomek_routes_netlink PUBLIC VAROMEK_NETLINK_ROUTES=1)
endif()
