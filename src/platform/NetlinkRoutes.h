#pragma once
// Host routes through rtnetlink: the system backend of a build with VAROMEK_NETLINK_ROUTES.
// Needs CAP_NET_ADMIN. It changes only what it owns: every route it adds carries its own
// protocol tag, a route to the same destination that it added before is replaced (not piled up
// under a new metric), a metric held by someone else's route is refused, and it deletes only
// tagged routes. Refused outright: loopback destinations (127.0.0.0/8), masks other than
// 255.255.255.255, and destinations outside the network of the adapter the route goes through.
#include "Routes.h"

class TNetlinkRouteBackend : public IRouteBackend {
public:
    static constexpr unsigned char kProtocolTag = 86;   // rtm_protocol of our routes

    bool CreateRoute(const THostRoute &route) override;
    bool DeleteRoute(const THostRoute &route) override;
};

// Registers the rtnetlink backend as the system backend (the HostRoutes setting switches it on).
void RegisterNetlinkRouteBackend();
