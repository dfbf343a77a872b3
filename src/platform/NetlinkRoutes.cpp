/*
 * Adds and removes IPv4 host routes by talking to the kernel's routing table over a netlink
 * socket. Both public calls take the same path: CheckRoute turns the dotted texts into numbers and
 * tests them against the live interfaces, ListRoutesTo dumps the routes already present for the
 * destination, and ChangeRoute sends one add or delete at a time. Requests and answers of one call
 * share a socket, and a sequence number ties each answer to its request. The protocol tag on a
 * listed route decides whether it may be touched.
 */
#include "NetlinkRoutes.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool ParseIpv4(const QString &text, uint32_t *hostOrder)
{
    in_addr a{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &a) != 1)
        return false;
    *hostOrder = ntohl(a.s_addr);
    return true;
}

// The route in checked numbers; false for anything this backend will not touch.
struct CheckedRoute {
    uint32_t destination = 0;   // host order
    uint32_t source = 0;        // the adapter's own address, host order
    int interfaceIndex = 0;
    uint32_t metric = 0;
};

// Fills out as it goes, so its content counts only when the result is true.
bool CheckRoute(const THostRoute &route, CheckedRoute *out)
{
    uint32_t mask = 0;
    if (!ParseIpv4(route.destination, &out->destination) || !ParseIpv4(route.nextHop, &out->source) ||
        !ParseIpv4(route.mask, &mask))
        return false;
    // The sign check must precede the cast to unsigned below, where a metric of -1 would become
    // 4294967295. Index 0 is what if_nametoindex gives on failure, so allowing it would match an
    // interface that has just vanished.
    if (mask != 0xFFFFFFFFu || route.interfaceIndex <= 0 || route.metric < 0)
        return false;
    if ((out->destination >> 24) == 127)
        return false;
    // The next hop must be the interface's own address, and the destination inside its network.
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool inside = false;
    // An interface with several addresses appears once for each, so entries that do not fit are
    // passed over and the walk goes on.
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_netmask || !a->ifa_name)
            continue;
        if (static_cast<int>(if_nametoindex(a->ifa_name)) != route.interfaceIndex)
            continue;
        const uint32_t address = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
        const uint32_t netmask = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_netmask)->sin_addr.s_addr);
        // A zero netmask would make the comparison below true for every destination.
        if (address != out->source || netmask == 0)
            continue;
        if ((out->destination & netmask) == (address & netmask) && out->destination != address)
            inside = true;
    }
    freeifaddrs(list);
    out->interfaceIndex = route.interfaceIndex;
    out->metric = static_cast<uint32_t>(route.metric);
    return inside;
}

// Owns one descriptor for the length of a single create or delete. Pass it by reference, since a
// copy would close the same descriptor a second time.
class NetlinkSocket {
public:
    NetlinkSocket() { fd_ = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE); }
    ~NetlinkSocket()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

    // Length and sequence number are filled in here because AddAttribute may have grown the
    // message since its header was built. The message must already hold a whole nlmsghdr.
    bool Send(std::vector<char> &message)
    {
        auto *h = reinterpret_cast<nlmsghdr *>(message.data());
        h->nlmsg_len = static_cast<uint32_t>(message.size());
        h->nlmsg_seq = ++seq_;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        return sendto(fd_, message.data(), message.size(), 0, reinterpret_cast<sockaddr *>(&kernel),
                      sizeof(kernel)) == static_cast<ssize_t>(message.size());
    }

    // Reads answers to the last request until its ACK/DONE; each RTM_NEWROUTE goes to onRoute.
    // Gives the request's error code (0 on success).
    template <typename F>
    int Receive(F onRoute)
    {
        std::vector<char> buffer(32768);
        // A dump can span several datagrams with several messages in each, so reading goes on
        // until one of them ends the answer.
        for (;;) {
            const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return -errno;
            }
            int left = static_cast<int>(n);
            for (auto *h = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
                // Leftovers of an earlier request on this socket carry an older number.
                if (h->nlmsg_seq != seq_)
                    continue;
                if (h->nlmsg_type == NLMSG_DONE)
                    return 0;
                // A plain acknowledgement is also an NLMSG_ERROR message, with error 0; a refusal
                // carries a negative errno. The length check keeps the read of that field inside
                // the message.
                if (h->nlmsg_type == NLMSG_ERROR) {
                    if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr)))
                        return -EIO;
                    return static_cast<const nlmsgerr *>(NLMSG_DATA(h))->error;
                }
                if (h->nlmsg_type == RTM_NEWROUTE)
                    onRoute(h);
            }
        }
    }

private:
    int fd_ = -1;
    uint32_t seq_ = 0;
};

// Appends one attribute at the next aligned offset. For 4 data bytes rta_len is 8 (4 of header, 4
// of value) and the message grows by 8. The resize may move the buffer, so pointers into the
// message taken earlier must not be used afterwards.
void AddAttribute(std::vector<char> &m, unsigned short type, const void *data, size_t length)
{
    const size_t at = NLMSG_ALIGN(m.size());
    m.resize(at + RTA_SPACE(length), 0);
    auto *rta = reinterpret_cast<rtattr *>(m.data() + at);
    rta->rta_type = type;
    rta->rta_len = static_cast<unsigned short>(RTA_LENGTH(length));
    std::memcpy(RTA_DATA(rta), data, length);
}

// Zero-filled, so fields a caller does not set go out as 0. The length and sequence number stay 0
// until Send.
std::vector<char> RouteMessage(uint16_t type, uint16_t flags)
{
    std::vector<char> m(NLMSG_SPACE(sizeof(rtmsg)), 0);
    auto *h = reinterpret_cast<nlmsghdr *>(m.data());
    h->nlmsg_type = type;
    h->nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
    auto *r = static_cast<rtmsg *>(NLMSG_DATA(h));
    r->rtm_family = AF_INET;
    r->rtm_table = RT_TABLE_MAIN;
    return m;
}

struct ExistingRoute {
    uint32_t metric = 0;
    int interfaceIndex = 0;
    unsigned char protocol = 0;
};

// Every main-table host route to the destination.
bool ListRoutesTo(NetlinkSocket &nl, uint32_t destination, std::vector<ExistingRoute> *routes)
{
    // The request names no destination, so the callback picks out the matches itself.
    std::vector<char> m = RouteMessage(RTM_GETROUTE, NLM_F_DUMP);
    if (!nl.Send(m))
        return false;
    const int error = nl.Receive([&](const nlmsghdr *h) {
        const auto *r = static_cast<const rtmsg *>(NLMSG_DATA(h));
        if (r->rtm_family != AF_INET || r->rtm_dst_len != 32 || r->rtm_table != RT_TABLE_MAIN)
            return;
        ExistingRoute e;
        e.protocol = r->rtm_protocol;
        // Attributes are not expected in a fixed order, so e is filled completely before the match
        // decides whether it is kept.
        bool match = false;
        int length = static_cast<int>(RTM_PAYLOAD(h));
        for (auto *a = RTM_RTA(r); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
            if (a->rta_type == RTA_DST && RTA_PAYLOAD(a) == 4) {
                uint32_t d = 0;
                std::memcpy(&d, RTA_DATA(a), 4);
                match = ntohl(d) == destination;
            } else if (a->rta_type == RTA_PRIORITY && RTA_PAYLOAD(a) == 4) {
                std::memcpy(&e.metric, RTA_DATA(a), 4);
            } else if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) == 4) {
                std::memcpy(&e.interfaceIndex, RTA_DATA(a), 4);
            }
        }
        if (match)
            routes->push_back(e);
    });
    return error == 0;
}

// NLM_F_ACK makes the kernel answer on success too; without it Receive would wait for a message
// that never comes.
bool ChangeRoute(NetlinkSocket &nl, uint16_t type, uint16_t flags, uint32_t destination, uint32_t source,
                 int interfaceIndex, uint32_t metric)
{
    std::vector<char> m = RouteMessage(type, static_cast<uint16_t>(NLM_F_ACK | flags));
    auto *r = static_cast<rtmsg *>(NLMSG_DATA(reinterpret_cast<nlmsghdr *>(m.data())));
    r->rtm_dst_len = 32;
    // On a delete the kernel compares this tag as well, so a foreign route with the same
    // destination and metric does not match.
    r->rtm_protocol = TNetlinkRouteBackend::kProtocolTag;
    // RT_SCOPE_LINK marks a destination reached directly, without a gateway. In a delete
    // RT_SCOPE_NOWHERE matches any scope.
    r->rtm_scope = type == RTM_NEWROUTE ? RT_SCOPE_LINK : RT_SCOPE_NOWHERE;
    r->rtm_type = RTN_UNICAST;
    const uint32_t dst = htonl(destination);
    AddAttribute(m, RTA_DST, &dst, 4);
    AddAttribute(m, RTA_OIF, &interfaceIndex, 4);
    AddAttribute(m, RTA_PRIORITY, &metric, 4);
    if (type == RTM_NEWROUTE) {
        const uint32_t src = htonl(source);
        AddAttribute(m, RTA_PREFSRC, &src, 4);
    }
    if (!nl.Send(m))
        return false;
    return nl.Receive([](const nlmsghdr *) {}) == 0;
}

} // namespace

bool TNetlinkRouteBackend::CreateRoute(const THostRoute &route)
{
    CheckedRoute c;
    if (!CheckRoute(route, &c))
        return false;
    NetlinkSocket nl;
    std::vector<ExistingRoute> existing;
    if (!nl.Ok() || !ListRoutesTo(nl, c.destination, &existing))
        return false;
    // A metric held by a route we did not make is someone else's: refuse it.
    for (const auto &e : existing)
        if (e.metric == c.metric && e.protocol != kProtocolTag)
            return false;
    // Our own earlier routes to this destination are replaced, whatever metric they took.
    for (const auto &e : existing)
        if (e.protocol == kProtocolTag && (e.metric != c.metric || e.interfaceIndex != c.interfaceIndex))
            ChangeRoute(nl, RTM_DELROUTE, 0, c.destination, 0, e.interfaceIndex, e.metric);
    // NLM_F_REPLACE overwrites whatever holds this destination and metric, which is why foreign
    // routes must be ruled out first. If our route sits at metric 5 and 3 is asked for, the one at
    // 5 is deleted above and 3 is created here.
    return ChangeRoute(nl, RTM_NEWROUTE, NLM_F_CREATE | NLM_F_REPLACE, c.destination, c.source, c.interfaceIndex,
                       c.metric);
}

bool TNetlinkRouteBackend::DeleteRoute(const THostRoute &route)
{
    // The metric plays no part in a delete, so it is zeroed in a copy to keep a negative one from
    // failing the check.
    THostRoute checked = route;
    checked.metric = 0;
    CheckedRoute c;
    if (!CheckRoute(checked, &c))
        return false;
    NetlinkSocket nl;
    std::vector<ExistingRoute> existing;
    if (!nl.Ok() || !ListRoutesTo(nl, c.destination, &existing))
        return false;
    // Becomes true once any delete succeeds. ChangeRoute stands left of the || so that it still
    // runs for the remaining routes.
    bool removed = false;
    for (const auto &e : existing)
        if (e.protocol == kProtocolTag && e.interfaceIndex == c.interfaceIndex)
            removed = ChangeRoute(nl, RTM_DELROUTE, 0, c.destination, 0, e.interfaceIndex, e.metric) || removed;
    return removed;
}

void RegisterNetlinkRouteBackend()
{
    // Static because only its address is handed over, and that must stay valid after this function
    // returns.
    static TNetlinkRouteBackend backend;
    RouteSetup::RegisterSystemBackend(&backend);
}

namespace {
// Only the program links this object: it offers the backend before main runs.
[[maybe_unused]] const bool registered = (RegisterNetlinkRouteBackend(), true);
}

