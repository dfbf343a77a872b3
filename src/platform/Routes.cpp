/*
 * Reads the machine's IPv4 interfaces into a fixed-size list and passes host route changes to
 * whichever backend is in force. FindAdapter yields the address and index that the route calls
 * take as next hop and interface. A TRouting built without arguments asks RouteSetup for its
 * backend and adapter source once and keeps those references, so later changes to the RouteSetup
 * pointers reach only objects built afterwards. The pointers are shared by the whole program, not
 * owned, and used without a lock.
 */
#include "Routes.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Copies a text into a fixed field, always zero-terminated.
void CopyText(char *field, size_t size, const QByteArray &text)
{
    // A 24-byte field takes at most 23 bytes of text; the rest is cut off. size must be at least
    // 1, because size - 1 would wrap around at 0.
    const size_t n = std::min(size - 1, static_cast<size_t>(text.size()));
    std::memcpy(field, text.constData(), n);
    std::memset(field + n, 0, size - n);
}

QString DottedText(uint32_t hostOrder)
{
    in_addr a{};
    a.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return QString::fromLatin1(text);
}

TDisabledRouteBackend &DisabledBackend()
{
    static TDisabledRouteBackend backend;
    return backend;
}

TSystemAdapterSource &SystemAdapters()
{
    static TSystemAdapterSource source;
    return source;
}

IRouteBackend *installedBackend = nullptr;
// Constant initialization sets these pointers before any dynamic initializer runs, so a backend
// registered before main is not wiped out again.
IRouteBackend *systemBackend = nullptr;
bool systemBackendOn = false;
IAdapterSource *installedAdapters = nullptr;

} // namespace

// getifaddrs gives one record per address, so the same interface can turn up several times;
// entryFor merges the records by name. An address label gets an entry of its own that shares the
// index of its interface.
bool TSystemAdapterSource::ReadInterfaces(std::vector<TAdapterInfo> &out)
{
    out.clear();
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    // The table order is the order of interface indexes.
    auto entryFor = [&out](const char *name) -> TAdapterInfo & {
        const QString qname = QString::fromLocal8Bit(name);
        for (auto &e : out)
            if (e.name == qname)
                return e;
        TAdapterInfo info;
        info.name = qname;
        // An address label ("eth0:1") belongs to its interface ("eth0").
        const QByteArray base = QByteArray(name).split(':').first();
        info.index = static_cast<int32_t>(if_nametoindex(base.constData()));
        out.push_back(info);
        return out.back();
    };
    for (ifaddrs *a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        // The reference holds only until the next entry is added, so it must not be kept beyond
        // this round of the loop.
        TAdapterInfo &e = entryFor(a->ifa_name);
        if (!a->ifa_addr)
            continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
            // A shorter hardware address is passed over and leaves zeros, which GetAdapters turns
            // into an empty text.
            if (ll->sll_halen >= 6)
                std::memcpy(e.hardware, ll->sll_addr, 6);
        } else if (a->ifa_addr->sa_family == AF_INET && !e.hasIpv4) {
            e.hasIpv4 = true;
            e.ipv4 = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_addr)->sin_addr.s_addr);
            if (a->ifa_netmask)
                e.netmask = ntohl(reinterpret_cast<const sockaddr_in *>(a->ifa_netmask)->sin_addr.s_addr);
        }
    }
    freeifaddrs(list);
    // The sort must be stable so that entries with the same index, such as "eth0" and "eth0:1",
    // stay in the order they were read.
    std::stable_sort(out.begin(), out.end(),
                     [](const TAdapterInfo &l, const TAdapterInfo &r) { return l.index < r.index; });
    return true;
}

// The read is counted even when it fails, so a test can tell a failed read from none at all.
bool TFixedAdapterSource::ReadInterfaces(std::vector<TAdapterInfo> &out)
{
    ++reads;
    out.clear();
    if (!readable)
        return false;
    out = interfaces;
    return true;
}

// The reference points into interfaces and may dangle after the next Add. An address that does not
// parse still adds the entry, with hasIpv4 false.
TAdapterInfo &TFixedAdapterSource::Add(const QString &name, int32_t index, const QString &ipv4,
                                       int prefixLength)
{
    TAdapterInfo info;
    info.name = name;
    info.index = index;
    in_addr address{};
    if (inet_pton(AF_INET, ipv4.toLatin1().constData(), &address) == 1) {
        info.hasIpv4 = true;
        info.ipv4 = ntohl(address.s_addr);
        // Prefix 24 gives 1 << 8 = 256, less 1 is 0xFF, inverted 0xFFFFFF00. Zero and 32 or more
        // are split off: shifting a 32-bit value by 32 is undefined, and a negative shift count is
        // too.
        info.netmask = prefixLength <= 0 ? 0u : (prefixLength >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefixLength)) - 1u));
    }
    interfaces.push_back(info);
    return interfaces.back();
}

// Refused calls are recorded as well, so a search through several metrics shows up step by step.
bool TRecordingRouteBackend::CreateRoute(const THostRoute &route)
{
    const bool ok = !refuseAll && refusedMetrics.count(route.metric) == 0;
    calls.push_back({true, route, ok});
    return ok;
}

// refusedMetrics is not consulted here; deletes are refused through their own flag or refuseAll.
bool TRecordingRouteBackend::DeleteRoute(const THostRoute &route)
{
    const bool ok = !refuseAll && !refuseDeletes;
    calls.push_back({false, route, ok});
    return ok;
}

QStringList TRecordingRouteBackend::Log() const
{
    QStringList lines;
    for (const auto &c : calls) {
        if (c.add)
            lines << QStringLiteral("add %1 metric %2 via %3 if %4%5")
                         .arg(c.route.destination).arg(c.route.metric).arg(c.route.nextHop)
                         .arg(c.route.interfaceIndex).arg(c.accepted ? "" : " refused");
        else
            lines << QStringLiteral("delete %1 via %2 if %3%4")
                         .arg(c.route.destination, c.route.nextHop).arg(c.route.interfaceIndex)
                         .arg(c.accepted ? "" : " refused");
    }
    return lines;
}

TRouting::TRouting() : backend_(RouteSetup::Backend()), adapters_(RouteSetup::Adapters()) {}

TRouting::TRouting(IRouteBackend &backend, IAdapterSource &adapters)
    : backend_(backend), adapters_(adapters)
{
}

// The list is zeroed first, so after a failed read Count is 0 and the texts are empty. Interfaces
// without IPv4 take up no slot.
bool TRouting::GetAdapters(STADAPTERLIST &list)
{
    std::memset(&list, 0, sizeof(list));
    std::vector<TAdapterInfo> interfaces;
    if (!adapters_.ReadInterfaces(interfaces))
        return false;
    for (const auto &info : interfaces) {
        if (list.Count >= STADAPTERLIST::kMaxAdapters)
            break;
        if (!info.hasIpv4)
            continue;
        STADAPTER &a = list.Adapter[list.Count];
        CopyText(a.Address, sizeof(a.Address), DottedText(info.ipv4).toLatin1());
        a.InterfaceIndex = info.index;
        bool anyByte = false;
        for (uint8_t b : info.hardware)
            anyByte = anyByte || b != 0;
        if (anyByte) {
            // Six pairs of digits and five colons make 17 characters, which fit with the
            // terminator.
            char text[24];
            std::snprintf(text, sizeof(text), "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", info.hardware[0],
                          info.hardware[1], info.hardware[2], info.hardware[3], info.hardware[4],
                          info.hardware[5]);
            CopyText(a.PhysicalAddress, sizeof(a.PhysicalAddress), QByteArray(text));
        }
        CopyText(a.Description, sizeof(a.Description), info.name.toLocal8Bit());
        // Count is also the index of the next free slot, so it rises only once this one is filled.
        ++list.Count;
    }
    return true;
}

// A metric other than 0 gets a single try. With 0, if 1 and 2 are refused and 3 is accepted, the
// backend sees three calls. The metric found is not reported back, and DeleteHostRoute does not
// need it.
bool TRouting::AddHostRoute(const QString &destination, const QString &mask, const QString &nextHop,
                            int metric, int interfaceIndex)
{
    THostRoute route{destination, mask, nextHop, metric, interfaceIndex};
    if (metric != 0)
        return backend_.CreateRoute(route);
    for (int m = 1; m <= 499; ++m) {
        route.metric = m;
        if (backend_.CreateRoute(route))
            return true;
    }
    return false;
}

bool TRouting::DeleteHostRoute(const QString &destination, const QString &mask, const QString &nextHop,
                               int interfaceIndex)
{
    return backend_.DeleteRoute(THostRoute{destination, mask, nextHop, 0, interfaceIndex});
}

// Reads the interfaces anew on each call and searches the list from GetAdapters, so an adapter
// left out there is not found here. The two outputs are written only on a match.
bool TRouting::FindAdapter(const QString &description, QString &address, int &interfaceIndex)
{
    if (description.size() < 2)
        return false;
    STADAPTERLIST list;
    if (!GetAdapters(list))
        return false;
    // Encoded the same way as Description, so the names can be compared byte for byte.
    const QByteArray wanted = description.toLocal8Bit();
    for (int i = 0; i < list.Count; ++i) {
        if (wanted == QByteArray(list.Adapter[i].Description)) {
            address = QString::fromLatin1(list.Adapter[i].Address);
            interfaceIndex = list.Adapter[i].InterfaceIndex;
            return true;
        }
    }
    return false;
}

namespace RouteSetup {

IRouteBackend &Backend()
{
    if (installedBackend)
        return *installedBackend;
    // The setting can be on while no backend is registered, so both are tested.
    if (systemBackendOn && systemBackend)
        return *systemBackend;
    return DisabledBackend();
}

IAdapterSource &Adapters()
{
    return installedAdapters ? *installedAdapters : SystemAdapters();
}

// Only the pointer is kept: the object must outlive its installation and every TRouting that took
// a reference to it.
void SetBackend(IRouteBackend *backend) { installedBackend = backend; }
void SetAdapters(IAdapterSource *source) { installedAdapters = source; }
void RegisterSystemBackend(IRouteBackend *backend) { systemBackend = backend; }
void UseSystemBackend(bool on) { systemBackendOn = on; }
// Mirrors the order of choice in Backend(); the two must change together.
bool SystemBackendInUse() { return !installedBackend && systemBackendOn && systemBackend; }

} // namespace RouteSetup
