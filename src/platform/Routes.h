#pragma once
// Network adapters of the PC and a host route per unit through the adapter that reaches it.
//
// Adapters are only read (getifaddrs). Routes go through a backend: by default the disabled
// one, which refuses every change and touches nothing. Tests install a recording backend; the
// program installs the rtnetlink backend only when it was built with VAROMEK_NETLINK_ROUTES and
// the setting asks for it. No route change is ever made through a shell command.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

// One adapter with an IPv4 address, as the communication window lists it.
struct STADAPTER {
    char Description[256];        // Linux has no description: the interface name stands for it
    char Address[24];             // IPv4 address, dotted
    int32_t InterfaceIndex;
    char PhysicalAddress[24];     // "%2.2X:..:%2.2X" of the first six bytes; empty when all zero
};

struct STADAPTERLIST {
    static constexpr int kMaxAdapters = 8;
    STADAPTER Adapter[kMaxAdapters];
    int32_t Count;
};

// One interface as the platform reports it, in the platform's table order.
struct TAdapterInfo {
    QString name;
    int32_t index = 0;
    bool hasIpv4 = false;
    uint32_t ipv4 = 0;            // host byte order
    uint32_t netmask = 0;         // host byte order
    uint8_t hardware[6] = {};
};

// Where adapters come from: the system's interfaces, or a fixed list in tests.
class IAdapterSource {
public:
    virtual ~IAdapterSource() = default;
    // False when the interface table cannot be read at all.
    virtual bool ReadInterfaces(std::vector<TAdapterInfo> &out) = 0;
};

// getifaddrs: every interface in index order with its first IPv4 address and netmask.
class TSystemAdapterSource : public IAdapterSource {
public:
    bool ReadInterfaces(std::vector<TAdapterInfo> &out) override;
};

// A list given by the caller (tests, demos).
class TFixedAdapterSource : public IAdapterSource {
public:
    std::vector<TAdapterInfo> interfaces;
    bool readable = true;
    int reads = 0;                // how often the table was asked for
    bool ReadInterfaces(std::vector<TAdapterInfo> &out) override;
    // Adds an interface with an IPv4 address ("10.1.2.3", prefix length) and returns it.
    TAdapterInfo &Add(const QString &name, int32_t index, const QString &ipv4, int prefixLength = 24);
};

// One host route: destination, mask and next hop as dotted texts (the next hop is the
// adapter's own address: a direct route on that interface).
struct THostRoute {
    QString destination;
    QString mask;
    QString nextHop;
    int32_t metric = 0;
    int32_t interfaceIndex = 0;
};

// Makes or removes one route; one try each, true when the system accepted it.
class IRouteBackend {
public:
    virtual ~IRouteBackend() = default;
    virtual bool CreateRoute(const THostRoute &route) = 0;
    virtual bool DeleteRoute(const THostRoute &route) = 0;   // metric not used
};

// The default: route changes are switched off.
class TDisabledRouteBackend : public IRouteBackend {
public:
    bool CreateRoute(const THostRoute &) override { return false; }
    bool DeleteRoute(const THostRoute &) override { return false; }
};

// Records every call in order; refuses the metrics in refusedMetrics (and everything while
// refuseAll is set). For tests.
class TRecordingRouteBackend : public IRouteBackend {
public:
    struct Call {
        bool add = false;          // false: delete
        THostRoute route;
        bool accepted = false;
    };
    std::vector<Call> calls;
    std::set<int32_t> refusedMetrics;
    bool refuseAll = false;
    bool refuseDeletes = false;

    bool CreateRoute(const THostRoute &route) override;
    bool DeleteRoute(const THostRoute &route) override;
    // "add 127.9.55.3 metric 3 via 127.9.0.1 if 2" / "delete ..." lines, for readable asserts.
    QStringList Log() const;
};

class TRouting {
public:
    TRouting();                                           // the current backend and adapter source
    TRouting(IRouteBackend &backend, IAdapterSource &adapters);

    bool GetAdapters(STADAPTERLIST &list);
    // Metric 0: the first metric from 1 to 499 the system accepts.
    bool AddHostRoute(const QString &destination, const QString &mask, const QString &nextHop,
                      int metric, int interfaceIndex);
    bool DeleteHostRoute(const QString &destination, const QString &mask, const QString &nextHop,
                         int interfaceIndex);
    // A description shorter than 2 characters gives false without reading the tables.
    bool FindAdapter(const QString &description, QString &address, int &interfaceIndex);

private:
    IRouteBackend &backend_;
    IAdapterSource &adapters_;
};

// Which backend and adapter source a default-constructed TRouting uses (main thread only).
namespace RouteSetup {
IRouteBackend &Backend();
IAdapterSource &Adapters();
// Tests: install a backend / adapter source; nullptr goes back to the default.
// An installed backend wins over the setting below.
void SetBackend(IRouteBackend *backend);
void SetAdapters(IAdapterSource *source);
// The program: the system backend it was built with (rtnetlink), registered at start-up.
void RegisterSystemBackend(IRouteBackend *backend);
// The setting (key `HostRoutes` of section `Communication`, default off): on uses the
// registered system backend, off (or none registered) the disabled one.
void UseSystemBackend(bool on);
bool SystemBackendInUse();
}
